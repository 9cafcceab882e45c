/*
 * Draws the period chips and the tab buttons, both made of one custom-painted button with two
 * looks. A click only tells the store; the highlight moves when the store signals and sync()
 * compares each button with the store's choice. Buttons are matched by position, to periods() for
 * the chips and to the Tab values for the tabs, so they must be created in that order.
 */
#include "robot/RobotBars.h"

#include "robot/RobotParts.h"
#include "robot/RobotStore.h"
#include "ui/FlowLayout.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace Robot {

BarButton::BarButton(Kind kind, const QString &text, QWidget *parent) : QAbstractButton(parent), m_kind(kind)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Fixed both ways: the button is exactly as large as sizeHint(), which therefore has to match
    // what paintEvent() draws.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BarButton::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    // A chosen tab turns demi-bold and so gets wider; a repaint alone would cut its text.
    updateGeometry();
    update();
}

void BarButton::setTrailing(const QString &text)
{
    if (m_trailing == text)
        return;
    m_trailing = text;
    updateGeometry();
    update();
}

// Chips have one weight, so choosing one does not shift its neighbours; a tab's weight follows its
// state.
QFont BarButton::textFont() const
{
    if (m_kind == Kind::chip)
        return Ui::Theme::systemFont(11, QFont::DemiBold);
    return Ui::Theme::systemFont(12, m_chosen ? QFont::DemiBold : QFont::Normal);
}

// Example: a tab with a text 60 wide and a trailing text of 20 gets 60 + 4 + 20 + 24 = 108.
QSize BarButton::sizeHint() const
{
    const QFontMetrics fm(textFont());
    int w = fm.horizontalAdvance(text());
    if (!m_trailing.isEmpty())
        w += 4 + fm.horizontalAdvance(m_trailing);
    // The 20 here and the 24 for a tab are twice the left inset of 10 or 12 in paintEvent().
    if (m_kind == Kind::chip)
        return QSize(w + 20, fm.height() + 10);
    return QSize(w + 24, fm.height() + 12);
}

void BarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QColor brand = Ui::Theme::brand();
    QColor textColor = Ui::Theme::primaryText();
    p.setPen(Qt::NoPen);
    if (m_kind == Kind::chip) {
        p.setBrush(m_chosen ? brand : Ui::Theme::withAlpha(Ui::Theme::secondaryText(), 0.12));
        // A radius of half the height makes the ends round.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        if (m_chosen)
            textColor = Qt::white;
    } else if (m_chosen) {
        // Only the chosen tab has a fill; the others show the bar's background, which TabsBar
        // paints.
        p.setBrush(Ui::Theme::withAlpha(brand, 0.12));
        p.drawRoundedRect(r, 8, 8);
        textColor = brand;
    }
    const QFont font = textFont();
    const QFontMetrics fm(font);
    p.setFont(font);
    int x = m_kind == Kind::chip ? 10 : 12;
    p.setPen(textColor);
    // One pixel wider than measured, so that rounding does not clip the last letter.
    p.drawText(QRect(x, 0, fm.horizontalAdvance(text()) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!m_trailing.isEmpty()) {
        // The same gap of 4 that sizeHint() counts.
        x += fm.horizontalAdvance(text()) + 4;
        p.setPen(Ui::Theme::secondaryText());
        p.drawText(QRect(x, 0, fm.horizontalAdvance(m_trailing) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   m_trailing);
    }
}

PeriodBar::PeriodBar(RobotStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const Period &period : periods()) {
        auto *chip = new BarButton(BarButton::Kind::chip, period.title, this);
        // The key is captured by value, as the loop's period is gone by the time of a click.
        connect(chip, &QAbstractButton::clicked, this, [this, key = period.key] { m_store.choosePeriod(key); });
        row->addWidget(chip);
        m_chips << chip;
    }
    row->addStretch(1);
    m_caption = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), this);
    row->addWidget(m_caption);
    connect(&m_store, &RobotStore::rangeChanged, this, &PeriodBar::sync);
    sync();
}

QString PeriodBar::caption() const
{
    return m_caption->text();
}

void PeriodBar::sync()
{
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChosen(periods()[i].key == m_store.range());
    m_caption->setText(periodTitle(m_store.range()));
}

TabsBar::TabsBar(RobotStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    // The tabs wrap onto a second line when the page is narrow.
    auto *row = new Ui::FlowLayout(this, 4, 4);
    row->setContentsMargins(2, 2, 2, 2);
    // button() uses the Tab value as an index into m_buttons, so allTabs has to list the tabs in
    // the order of their values, starting at 0.
    for (Tab tab : allTabs) {
        auto *button = new BarButton(BarButton::Kind::tab, tabTitle(tab), this);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { m_store.setTab(tab); });
        row->addWidget(button);
        m_buttons << button;
    }
    connect(&m_store, &RobotStore::tabChanged, this, &TabsBar::sync);
    // The labels carry counts of drafts and log entries, so they change with the data and not only
    // with the tab.
    connect(&m_store, &RobotStore::dataChanged, this, &TabsBar::sync);
    sync();
}

void TabsBar::sync()
{
    for (Tab tab : allTabs) {
        BarButton *b = button(tab);
        b->setText(tabLabel(tab, static_cast<int>(m_store.lateDrafts().size())));
        b->setChosen(tab == m_store.tab());
    }
    // Shown for an empty log as well, as "(0)".
    button(Tab::log)->setTrailing(QStringLiteral("(%1)").arg(m_store.logs().size()));
}

void TabsBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(faded(Ui::Theme::quaternaryText(), 0.4));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace Robot
