/*
 * Builds the heading row of a section and paints two small capsule widgets, a text pill and an
 * on/off switch. The heading is assembled from a label, a nested layout that callers fill with
 * their own controls, and a divider. The capsules draw themselves: their size hints measure the
 * text in the widget's own font and the paint code uses that same font, so a change to the padding
 * or icon size in one has to be matched in the other.
 */
#include "ui/NarrowLayout.h"
#include "ui/SectionBar.h"

#include "ui/IconRegistry.h"
#include "ui/SmallParts.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

namespace Ui {

SectionBar::SectionBar(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sectionBar"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 16, 20, 0);
    row->setSpacing(10);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::systemFont(28, QFont::Bold));
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, Style::brand());
    m_title->setPalette(pal);
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_title);
    row->addStretch(1);
    m_trailing = new QHBoxLayout;
    m_trailing->setContentsMargins(0, 0, 0, 0);
    m_trailing->setSpacing(10);
    row->addLayout(m_trailing);
    v->addLayout(row);
    // The trailing controls go under the title when both don't fit.
    stackBelowWidth(row, this);
    v->addWidget(makeDivider(this));
}

QWidget *makeDivider(QWidget *parent)
{
    QWidget *line = hairline(parent);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

CountPill::CountPill(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setObjectName(QStringLiteral("countPill"));
    setFont(Theme::font(TextStyle::callout, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size policy is fixed, so the pill's width follows sizeHint() alone; updateGeometry() makes
// the layout ask for it again, and update() repaints even when the size comes out the same.
void CountPill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSize CountPill::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Adds 10 on each side and 3 above and below. Text 16.3 wide and 17.2 high gives 17 + 20 = 37
    // by 18 + 6 = 24; rounding up keeps the text from being cut.
    return QSize(qCeil(fm.horizontalAdvance(m_text)) + 20, qCeil(fm.height()) + 6);
}

void CountPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    Theme::paintCapsule(p, QRectF(rect()), Theme::quaternaryFill());
    p.setPen(Theme::secondaryText());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

CapsuleSwitch::CapsuleSwitch(const QString &text, const QString &offSymbol, const QString &onSymbol,
                             const QColor &accent, QWidget *parent)
    : HoverButton(parent), m_offSymbol(offSymbol), m_onSymbol(onSymbol), m_accent(accent)
{
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setFont(Theme::font(TextStyle::caption));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The only place that changes the state. It emits nothing, and a repaint is enough because both
// symbols are drawn in the same 13-pixel square, which leaves the size hint unchanged.
void CapsuleSwitch::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

QSize CapsuleSwitch::sizeHint() const
{
    const QFontMetricsF fm(font());
    const int icon = 13;
    // Icon, a gap of 5, the text and 12 on each side: a text 60.2 wide gives 61 + 13 + 5 + 24 =
    // 103.
    return QSize(qCeil(fm.horizontalAdvance(text())) + icon + 5 + 24, std::max(icon, qCeil(fm.height())) + 10);
}

void CapsuleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel in on each side, so that a one-pixel outline runs through pixel centres and
    // stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Theme::surface();
    if (m_on)
        fill = Theme::withAlpha(m_accent, 0.10);
    // Pressed wins over both states, while hover shows only when off, so the accent tint of a
    // switched-on capsule stays under the pointer.
    if (isDown())
        fill = Theme::secondaryFill();
    else if (isHovered() && !m_on)
        fill = Theme::quaternaryFill();
    Theme::paintCapsule(p, r, fill, m_on ? Theme::withAlpha(m_accent, 0.35) : Theme::separator());
    const QColor tint = m_on ? m_accent : Theme::secondaryText();
    const QFontMetricsF fm(font());
    const qreal icon = 13;
    const qreal contentW = icon + 5 + fm.horizontalAdvance(text());
    // Centres icon and text as one block. At a width of 103 with text 60.2 wide, the block is 78.2
    // and starts at 51.5 - 39.1 = 12.4, with the text at 30.4.
    const qreal x = r.center().x() - contentW / 2;
    Icons::paint(p, QRectF(x, r.center().y() - icon / 2, icon, icon), symbol(), tint);
    p.setPen(tint);
    p.setFont(font());
    p.drawText(QRectF(x + icon + 5, r.top(), contentW, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace Ui
