/*
 * Builds the shared widgets of the comms cards: plain factory functions make labels, links and
 * dividers, while small classes cover what Qt's stock widgets lack. A card's size follows its
 * column layout; on resize it moves its corner widget and, if wrapped text needs another height,
 * asks its parent layout to measure again. One-line labels keep the full text apart from the shown
 * one and cut it afresh at each resize. The grid works out its column count from its width and
 * moves the cards only when that count changes.
 */
#include "comms/CommsKit.h"

#include "comms/CommsFormat.h"
#include "ui/StyledLooks.h"
#include "ui/CardParts.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace Comms {

CommsDot::CommsDot(const QString &level, int size, QWidget *parent) : QWidget(parent), m_level(level)
{
    setFixedSize(size, size);
}

void CommsDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(commsColor(m_level));
    p.drawEllipse(QRectF(rect()));
}

// The vertical Maximum policy makes the size hint an upper limit, so a card does not stretch to
// fill spare height. That is why sizeHint must count wrapped lines in full: too small a hint would
// cut them off.
CommsCard::CommsCard(int padding, int spacing, QWidget *parent) : QFrame(parent), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

// An empty function switches clicking off again and brings back the arrow cursor.
void CommsCard::setOnClick(std::function<void()> action)
{
    m_onClick = std::move(action);
    setCursor(m_onClick ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The widget becomes a child of the card but stays out of its column, so no layout places it;
// resizeEvent repeats this move for every new width. A card 300 wide with a widget 20 wide and an
// inset of 8 puts it at x = 272.
void CommsCard::setCornerWidget(QWidget *widget, int inset)
{
    m_corner = widget;
    m_cornerInset = inset;
    widget->setParent(this);
    widget->raise();
    widget->move(width() - widget->width() - inset, inset);
}

QSize CommsCard::sizeHint() const
{
    QSize s = QFrame::sizeHint();
    // Before the card has a width there is nothing to wrap against, so the plain hint of the
    // layout stands.
    if (m_column->hasHeightForWidth() && width() > 0)
        s.setHeight(std::max(s.height(), heightForWidth(width())));
    return s;
}

void CommsCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (m_corner)
        m_corner->move(width() - m_corner->width() - m_cornerInset, m_cornerInset);
    // A new width may need another height for wrapped text.
    if (m_column->hasHeightForWidth()) {
        const int wanted = heightForWidth(width());
        // Remembering the last height asked for stops a loop: updateGeometry can lead to another
        // resize, which finds the same height and asks for nothing more.
        if (wanted != m_hintedHeight) {
            m_hintedHeight = wanted;
            updateGeometry();
        }
    }
}

void CommsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A pen one pixel wide is centred on its path, so moving the path in by half a pixel keeps the
    // whole hairline inside the widget and on full pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Ui::Theme::surface());
    p.setPen(QPen(commsPrimary(0.08), 1));
    p.drawRoundedRect(r, 14, 14);
}

void CommsCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must be inside the card, so pressing and then dragging off cancels the click.
    if (m_onClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        auto action = m_onClick; // the action may rebuild (and delete) this card
        action();
        // No member may be touched once the action has run, hence the return straight after it.
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

QColor commsPrimary(double alpha)
{
    return Ui::Theme::withAlpha(Ui::Theme::primaryText(), alpha);
}

QWidget *commsStat(qint64 value, const QString &label, const QString &hint, QWidget *parent)
{
    auto *tile = new QWidget(parent);
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    col->addWidget(Ui::textLabel(QString::number(value), Ui::withDigits(Ui::Theme::systemFont(17, QFont::Bold)),
                                 Ui::Theme::primaryText()));
    auto *caption = commsLabel(label, Ui::Theme::systemFont(10), Ui::Theme::secondaryText());
    col->addWidget(caption);
    tile->setToolTip(hint);
    return tile;
}

namespace {

// A one-line label that shortens its text with "…" to fit its width. Both hints are overridden so
// that the layout never measures the shortened text.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString &text)
    {
        m_full = text;
        updateText();
    }
    // A minimum of 10 pixels lets the layout squeeze the label below its text width, which is what
    // makes eliding possible.
    QSize minimumSizeHint() const override { return QSize(10, QLabel::minimumSizeHint().height()); }
    QSize sizeHint() const override
    {
        // Measured on the full text: with the shown text, a label once shortened would ask for the
        // short width and not grow back.
        return QSize(fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        updateText();
    }

private:
    void updateText() { QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width())); }
    QString m_full;
};

} // namespace

QLabel *commsLabel(const QString &text, const QFont &font, const QColor &color, bool wrap, QWidget *parent)
{
    if (wrap) {
        QLabel *label = Ui::textLabel(text, font, color, parent);
        label->setWordWrap(true);
        return label;
    }
    // The font has to be set before setFullText, because the cut is measured with the label's own
    // font. Plain format shows any markup in the text literally.
    auto *label = new ElidedLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    Ui::setLabelColor(label, color);
    label->setFullText(text);
    label->setToolTip(QString());
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

void setCommsLabelText(QLabel *label, const QString &text)
{
    // Calling setText directly on an eliding label would last only until the next resize, which
    // puts the stored full text back.
    if (auto *elided = dynamic_cast<ElidedLabel *>(label)) {
        elided->setFullText(text);
        // The shortened string can come out unchanged while the full text has another width, so
        // the layout is told explicitly.
        elided->updateGeometry();
    } else {
        label->setText(text);
    }
}

QPushButton *commsLink(const QString &title, const QFont &font, std::function<void()> action, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    Ui::setButtonLook(button, Ui::flatTextLook(QColor(Ui::Theme::brand().rgb()), Qt::AlignLeft));
    // The action must not be empty, since calling an empty std::function throws. With the button
    // as context, the connection ends with the button.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QPushButton *commsIconButton(const QString &symbol, int size, const QColor &color, const QString &help,
                             std::function<void()> action, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setIcon(Ui::Icons::icon(symbol, color, size));
    button->setIconSize(QSize(size, size));
    button->setToolTip(help);
    button->setCursor(Qt::PointingHandCursor);
    Ui::setButtonLook(button, Ui::flatTextLook(QColor(), {}, {2, 2, 2, 2}));
    // Leaves three pixels around the icon on each side: a 12 pixel icon gives an 18 pixel square
    // button.
    button->setFixedSize(size + 6, size + 6);
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QFrame *commsDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    Ui::paintFill(line, Ui::Theme::separator());
    return line;
}

} // namespace Comms

#include <QGridLayout>
#include <QResizeEvent>

namespace Comms {

CommsGrid::CommsGrid(int minColumn, int gap, QWidget *parent)
    : QWidget(parent), m_minColumn(minColumn), m_gap(gap), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(gap);
    m_grid->setVerticalSpacing(gap);
}

void CommsGrid::addCard(QWidget *card)
{
    card->setParent(this);
    m_cards.append(card);
    // Zero never equals a computed count, so relayout cannot return early and the new card gets
    // its cell.
    m_columns = 0;
    relayout(width());
}

void CommsGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout(event->size().width());
}

void CommsGrid::relayout(int width)
{
    // n columns need n * minColumn + (n - 1) * gap pixels, which solves to this division. With
    // columns of 200 and a gap of 10, a width of 620 gives 630 / 210 = 3, and 619 gives 2. A width
    // below one column still gives 1.
    const int columns = std::max(1, (width + m_gap) / (m_minColumn + m_gap));
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QWidget *card : m_cards)
        m_grid->removeWidget(card);
    // QGridLayout keeps its column count after widgets leave, so going from three columns to two
    // would leave the third one stretching as an empty strip unless its stretch is cleared.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    // Fills row by row in the order of adding: with three columns, card 4 (from zero) goes to row
    // 1, column 1.
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], int(i / columns), int(i % columns), Qt::AlignTop);
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
}

} // namespace Comms
