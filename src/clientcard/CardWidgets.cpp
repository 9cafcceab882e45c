#include "clientcard/CardWidgets.h"
#include "clientcard/FactsLogic.h"
#include "ui/SmallParts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>

namespace ClientCard {

QColor accentColor() { return QColor::fromRgb(130, 90, 170); }
QColor brandColor() { return QColor::fromRgb(61, 37, 137); }

QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::green:
        return Ui::Theme::green();
    case Tone::orange:
        return Ui::Theme::orange();
    case Tone::red:
        return Ui::Theme::red();
    case Tone::secondary:
        break;
    }
    return Ui::Theme::standardGray();
}

QLabel *textLabel(const QString &text, Ui::TextStyle style, const QColor &color, QWidget *parent, QFont::Weight weight)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Ui::Theme::font(style, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

QLabel *stubText(const QString &text, QWidget *parent)
{
    QLabel *label = textLabel(text, Ui::TextStyle::caption, Ui::Theme::tertiaryText(), parent);
    label->setWordWrap(true);
    return label;
}

QWidget *divider(QWidget *parent)
{
    return Ui::hairline(parent);
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deleted later: the widget may be the sender of the signal being handled.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        else if (QLayout *child = item->layout())
            clearLayout(child);
        delete item;
    }
}

ElidedLabel::ElidedLabel(const QString &text, Ui::TextStyle style, const QColor &color, QWidget *parent,
                         QFont::Weight weight)
    : QWidget(parent), m_text(text), m_color(color)
{
    setFont(Ui::Theme::font(style, weight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(text);
    setAccessibleName(text);
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(m_text) + 1, fm.height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(std::min(fm.horizontalAdvance(m_text) + 1, fm.horizontalAdvance(QStringLiteral("Ab…"))), fm.height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_color);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
}

GrowingTextEdit::GrowingTextEdit(const QString &placeholder, int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines)
{
    setPlaceholderText(placeholder);
    setFont(Ui::Theme::font(Ui::TextStyle::body));
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::StyledPanel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fitHeight);
    fitHeight();
}

void GrowingTextEdit::setTextIfDifferent(const QString &text)
{
    if (toPlainText() != text)
        setPlainText(text);
}

void GrowingTextEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fitHeight();
}

void GrowingTextEdit::fitHeight()
{
    const int lines = std::clamp(int(document()->lineCount()), m_minLines, m_maxLines);
    const int lineHeight = fontMetrics().lineSpacing();
    // The frame's own top and bottom, whatever look draws it.
    const QMargins frame = contentsMargins();
    const int margins = int(document()->documentMargin() * 2) + frame.top() + frame.bottom() + 4;
    setFixedHeight(lines * lineHeight + margins);
}

} // namespace ClientCard
