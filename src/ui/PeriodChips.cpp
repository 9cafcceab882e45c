/*
 * Draws a row of capsule buttons for sales periods, with an ellipsis button whose menu holds
 * further ones. A click only calls the row's choose callback; the fill moves when sync() reads the
 * period back through the current callback. A row built on a session gets that sync() from the
 * session's periodChanged signal, while a row built on two callbacks relies on its owner to call
 * it. The chips are kept in the order of directPeriods, and sync() and chip() both depend on that
 * shared index.
 */
#include "ui/PeriodChips.h"

#include "base/Launch.h"
#include "shell/Session.h"
#include "ui/FlowLayout.h"
#include "ui/IconRegistry.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace Ui {

namespace {
constexpr int kPadX = 9;
constexpr int kPadY = 4;
constexpr int kSymbolSize = 13;
} // namespace

bool choosePeriod(Session &session, SalesPeriod period)
{
    if (session.period() == period)
        return false;
    // Stored before the reload starts, so whatever the reload reads from the session is already
    // the new period.
    session.setPeriod(period);
    Lumera::launch(session.reloadPayments(false), "reloadPayments");
    return true;
}

PeriodChip::PeriodChip(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setToolTip(text);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::systemFont(11, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

void PeriodChip::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    // The symbol changes sizeHint(), so the layout has to ask for it again; update() alone would
    // repaint at the old width.
    updateGeometry();
    update();
}

void PeriodChip::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    update();
}

QSize PeriodChip::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Only the width depends on the content: a symbol gives 13 + 2 × 9 = 31. The height comes from
    // the font in both cases, which keeps the ellipsis chip level with its neighbours.
    const qreal content = m_symbol.isEmpty() ? fm.horizontalAdvance(text()) : kSymbolSize;
    return {qCeil(content) + 2 * kPadX, qCeil(fm.height()) + 2 * kPadY};
}

void PeriodChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect());
    const QColor fill = m_chosen ? Theme::brand() : Theme::withAlpha(Theme::secondaryText(), 0.12);
    const QColor ink = m_chosen ? QColor(Qt::white) : Theme::primaryText();
    Theme::paintCapsule(p, r, fill);
    if (!m_symbol.isEmpty()) {
        const QRectF box(r.center().x() - kSymbolSize / 2.0, r.center().y() - kSymbolSize / 2.0, kSymbolSize,
                         kSymbolSize);
        Icons::paint(p, box, m_symbol, ink);
    } else {
        p.setPen(ink);
        // Set on the painter as well as passed to draw(), which may fall back to drawText, and
        // that uses the painter's font.
        p.setFont(font());
        m_line.draw(p, r, Qt::AlignCenter | Qt::TextSingleLine, text(), font(), this);
    }
    Ui::paintFocusRing(p, this, r, r.height() / 2);
}

// The callbacks keep a reference to the session, so it must outlive the row.
PeriodChipsRow::PeriodChipsRow(Session &session, QWidget *parent)
    : PeriodChipsRow([&session] { return session.period(); },
                     [&session](SalesPeriod period) { choosePeriod(session, period); }, parent)
{
    connect(&session, &Session::periodChanged, this, &PeriodChipsRow::sync);
}

PeriodChipsRow::PeriodChipsRow(std::function<SalesPeriod()> current, std::function<void(SalesPeriod)> choose,
                               QWidget *parent)
    : QWidget(parent), m_current(std::move(current)), m_choose(std::move(choose))
{
    build();
}

// Needs both callbacks stored first, since the closing sync() already calls m_current.
void PeriodChipsRow::build()
{
    // The chips wrap onto a second line in a narrow window.
    auto *row = new FlowLayout(this, 4, 4);
    row->setContentsMargins(0, 0, 0, 0);
    for (SalesPeriod period : directPeriods) {
        auto *chip = new PeriodChip(rawValue(period), this);
        connect(chip, &QAbstractButton::clicked, this, [this, period] { m_choose(period); });
        row->addWidget(chip);
        m_chips.append(chip);
    }
    m_more = new PeriodChip(QString(), this);
    m_more->setSymbol(QStringLiteral("ellipsis"));
    m_more->setToolTip(QStringLiteral("Ещё периоды: текущий месяц, текущий год, 365 дней"));
    m_menu = new QMenu(this);
    connect(m_menu, &QMenu::aboutToShow, this, &PeriodChipsRow::refreshMenu);
    connect(m_more, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height() + 2))); });
    row->addWidget(m_more);

    sync();
    refreshMenu();
}

PeriodChip *PeriodChipsRow::chip(SalesPeriod period) const
{
    // The position in directPeriods is the position in m_chips: days30 is found at 3 and gives
    // m_chips[3]. A period of the ellipsis menu gives null.
    const auto it = std::find(directPeriods.begin(), directPeriods.end(), period);
    return it == directPeriods.end() ? nullptr : m_chips.value(int(it - directPeriods.begin()));
}

void PeriodChipsRow::refreshMenu()
{
    // Emptied first, or each sync() and each opening would append the three entries again.
    m_menu->clear();
    for (SalesPeriod period : furtherPeriods) {
        QAction *action = m_menu->addAction(rawValue(period));
        if (period == m_current())
            action->setIcon(Icons::pixmap(QStringLiteral("checkmark"), Theme::primaryText(), 14, devicePixelRatioF()));
        connect(action, &QAction::triggered, this, [this, period] { m_choose(period); });
    }
}

void PeriodChipsRow::sync()
{
    const SalesPeriod current = m_current();
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChosen(directPeriods[size_t(i)] == current);
    // With days365 current no direct chip matches, and the ellipsis chip takes the fill in their
    // place.
    m_more->setChosen(std::find(furtherPeriods.begin(), furtherPeriods.end(), current) != furtherPeriods.end());
    refreshMenu();
}

} // namespace Ui
