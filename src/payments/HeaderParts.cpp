/*
 * Builds and paints the small controls at the head of the payments feeds. The tab switch keeps its
 * own chosen tab but does not change it on a click or key: it emits tabClicked, and the choice
 * moves only when setTab is called. The search field works the other way round: the edit holds the
 * text, textEdited reports user edits, and setText writes from outside without a signal. The tab
 * switch and the day divider paint with the same sums that give their size hints, so paddings must
 * change together.
 */
#include "payments/HeaderParts.h"

#include "payments/CardKit.h"
#include "ui/Looks.h"
#include "ui/StyledLooks.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

using Ui::Theme;

namespace Payments {

QLabel *sectionHeader(const QString &title, QWidget *parent)
{
    auto *label = new Ui::PlainLabel(title, parent);
    // A QLabel left on its default guesses the format, so a title that looks like markup would be
    // rendered instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    QFont f = Theme::systemFont(28, QFont::Bold);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Theme::brand());
    label->setPalette(pal);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// --- TabSwitch ---

TabSwitch::TabSwitch(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the switch but a click does not take the focus, so the focus stays where it was
    // when the mouse picks a tab.
    setFocusPolicy(Qt::TabFocus);
}

static QFont tabFont(bool chosen) { return Theme::systemFont(12, chosen ? QFont::DemiBold : QFont::Normal); }

// Both widths are measured in the heavier chosen font, so the tabs don't shift when the choice
// changes. With titles 60 and 76 wide and a font height of 15, the first rectangle is 84 by 25 at
// x = 2 and the second starts at 2 + 84 + 2 = 88. Painting, hit testing and the size hint all rely
// on it.
QRect TabSwitch::tabRect(PaymentsTab tab) const
{
    int x = 2;
    const QFontMetrics fm(tabFont(true));
    for (PaymentsTab t : {PaymentsTab::paid, PaymentsTab::unpaid}) {
        const int w = fm.horizontalAdvance(tabTitle(t)) + 24;
        const QRect r(x, 2, w, fm.height() + 10);
        if (t == tab)
            return r;
        x += w + 2;
    }
    return {};
}

QSize TabSwitch::sizeHint() const
{
    // QRect::right() is the last pixel inside, one less than x plus width. A last tab at 88 with
    // width 100 has right() 187, so adding 3 gives 190: its end at 188 and the 2 pixel margin.
    const QRect last = tabRect(PaymentsTab::unpaid);
    return {last.right() + 3, last.bottom() + 3};
}

void TabSwitch::setTab(PaymentsTab tab)
{
    // No signal leaves this method, so it can be called from a tabClicked handler without a loop.
    if (m_tab == tab)
        return;
    m_tab = tab;
    update();
}

void TabSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Theme::quaternaryFill(), 0.5));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    for (PaymentsTab t : {PaymentsTab::paid, PaymentsTab::unpaid}) {
        const QRect r = tabRect(t);
        const bool chosen = t == m_tab;
        if (chosen) {
            p.setBrush(Theme::brand());
            p.drawRoundedRect(QRectF(r), 7, 7);
        }
        const QFont font = tabFont(chosen);
        p.setFont(font);
        p.setPen(chosen ? Qt::white : Theme::primaryText());
        m_titles[t == PaymentsTab::paid ? 0 : 1].draw(p, r, Qt::AlignCenter, tabTitle(t), font, this);
        // The text pen must go again, or the next pass would outline its filled tab in the text
        // colour.
        p.setPen(Qt::NoPen);
    }
    Ui::paintFocusRing(p, this, QRectF(rect()), 9);
}

// Left and Right name a fixed tab, so tabClicked may carry the tab that is already chosen; a click
// on the chosen tab does the same. Other keys go to the base class, so the parent can still get
// them.
void TabSwitch::keyPressEvent(QKeyEvent *event)
{
    const PaymentsTab other = m_tab == PaymentsTab::paid ? PaymentsTab::unpaid : PaymentsTab::paid;
    switch (event->key()) {
    case Qt::Key_Left:
        emit tabClicked(PaymentsTab::paid);
        break;
    case Qt::Key_Right:
        emit tabClicked(PaymentsTab::unpaid);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit tabClicked(other);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TabSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The rectangles don't overlap, so one release emits at most one signal; a release in the gap
    // or outside emits none.
    for (PaymentsTab t : {PaymentsTab::paid, PaymentsTab::unpaid})
        if (tabRect(t).contains(event->position().toPoint()))
            emit tabClicked(t);
}

// --- CountPill ---

CountPill::CountPill(QWidget *parent) : Ui::PlainLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFont(Theme::font(Ui::TextStyle::callout, QFont::Bold));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Theme::secondaryText());
    setPalette(pal);
    setContentsMargins(10, 3, 10, 3);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountPill::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the label paints its text, because a widget can
        // have only one active painter at a time.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::quaternaryFill());
        const QRectF r = rect();
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    Ui::PlainLabel::paintEvent(event);
}

// --- SourceChipButton ---

SourceChipButton::SourceChipButton(const QString &key, QColor color, QWidget *parent)
    : QAbstractButton(parent), m_key(key), m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(Ui::TextStyle::caption, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SourceChipButton::setChip(const QString &title, int count, bool chosen)
{
    setText(title + QLatin1Char(' ') + QString::number(count));
    m_chosen = chosen;
    // The width follows the text, so going from 9 to 10 needs a new layout; the repaint below
    // covers a change of the chosen state alone.
    updateGeometry();
    update();
}

QSize SourceChipButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 18, fm.height() + 6};
}

void SourceChipButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_chosen ? m_color : withAlpha(m_color, 0.14));
    const QRectF r = rect();
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(m_chosen ? QColor(Qt::white) : m_color);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    Ui::paintFocusRing(p, this, r, r.height() / 2);
}

// --- FeedSearchField ---

FeedSearchField::FeedSearchField(QWidget *parent) : QWidget(parent)
{
    setMaximumWidth(340);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    row->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), Theme::secondaryText(), 12, this));
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(QStringLiteral("Поиск в оплатах: имя, телефон, продукт…"));
    m_edit->setFont(Theme::font(Ui::TextStyle::callout));
    // The capsule draws its own focus border, so the native ring on macOS would be a second one.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    Ui::seeThrough(m_edit);
    row->addWidget(m_edit, 1);
    m_clear = symbolLabel(QStringLiteral("xmark.circle.fill"), Theme::secondaryText(), 13, this);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->hide();
    // QLineEdit::clear() does not emit textEdited, so the button is hidden and the empty text
    // reported by hand.
    onClick(m_clear, [this] {
        m_edit->clear();
        m_clear->hide();
        emit textEdited(QString());
    });
    row->addWidget(m_clear);
    // The capsule shows when the field holds the focus.
    m_edit->installEventFilter(this);
    // QLineEdit emits textEdited for user edits only, so text set through setText is not echoed to
    // the listeners.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        emit textEdited(text);
    });
}

void FeedSearchField::setText(const QString &text)
{
    // Setting an equal text again would move the cursor to the end and drop the selection while
    // the user types.
    if (m_edit->text() != text)
        m_edit->setText(text);
    m_clear->setVisible(!text.isEmpty());
}

void FeedSearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = Theme::quaternaryFill();
    fill.setAlphaF(float(fill.alphaF() * 0.6));
    p.setBrush(fill);
    const QRectF r = rect();
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    if (m_edit->hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Ui::fieldLook().focusBorder, 1));
        // The 1 pixel pen is centred on its path, so the half pixel inset keeps the border inside
        // the widget. The radius shrinks with it: 14.5 for a height of 30.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2 - 0.5, r.height() / 2 - 0.5);
    }
}

bool FeedSearchField::eventFilter(QObject *watched, QEvent *event)
{
    // A focus change in the edit repaints the edit, not this parent, whose border depends on it.
    // The event is only watched and still reaches the edit.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

// --- DayDivider ---

DayDivider::DayDivider(const QDateTime &day, const QDateTime &now, QWidget *parent)
    : QWidget(parent), m_text(dayHeaderLabel(day, now))
{
    setFont(Theme::systemFont(11, QFont::DemiBold));
}

QSize DayDivider::sizeHint() const
{
    const QFontMetrics fm(font());
    // The first 8 is padding inside the capsule, the second is air around it. A font height of 13
    // gives a hint of 29 and a capsule of 21, which paintEvent centres with 4 pixels above and
    // below.
    return {fm.horizontalAdvance(m_text) + 24, fm.height() + 8 + 8};
}

void DayDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(m_text) + 24, h = fm.height() + 8;
    const QRectF pill((width() - w) / 2.0, (height() - h) / 2.0, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::quaternaryFill());
    p.drawRoundedRect(pill, h / 2.0, h / 2.0);
    p.setPen(Theme::secondaryText());
    p.setFont(font());
    m_line.draw(p, pill, Qt::AlignCenter, m_text, font(), this);
}

} // namespace Payments
