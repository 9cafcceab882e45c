/*
 * Draws one history entry in one of two layouts chosen by its kind: a compact line or a full row
 * with badge, subtitle and amount. A full row whose event has a thread id also opens the chat: a
 * click emits openChatRequested with the thread, a label and the message id. Hover is shared
 * through the history card, which holds a single hovered id; entering and leaving a row change
 * that id, and hoveredChanged makes the clickable rows update their mark and background.
 */
#include "clientcard/EventRow.h"

#include "base/Money.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/HistoryCard.h"
#include "ui/ChipBadge.h"
#include "ui/IconRegistry.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ClientCard {

namespace {

// Kinds without an accent give an invalid QColor; callers test isValid() and pick their own
// neutral colour.
QColor accentColorOf(Models::ClientEventKind kind)
{
    switch (accentOf(kind)) {
    case Accent::green:
        return Ui::Theme::green();
    case Accent::red:
        return Ui::Theme::red();
    case Accent::none:
        break;
    }
    return QColor();
}

QLabel *symbolLabel(const QString &symbol, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Ui::Icons::pixmap(symbol, color, size, parent->devicePixelRatioF()));
    // One width for symbols of 11 and 13 keeps the text beside them from shifting with the
    // symbol's shape.
    label->setFixedWidth(18);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

QString timeOf(const QDateTime &at)
{
    return at.toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace

EventRow::EventRow(const Models::ClientEvent &event, HistoryCard &card, QWidget *parent)
    : QWidget(parent), m_event(event), m_card(card)
{
    const QString symbol = Models::systemIcon(event.kind);
    const QColor accent = accentColorOf(event.kind);
    const bool hasSubtitle = event.subtitle && !event.subtitle->isEmpty();
    auto *row = new QHBoxLayout(this);
    row->setSpacing(8);

    // The compact branch returns before m_opensChat is set, so such a row does not react to the
    // mouse even when its event has a thread id.
    if (!isFullRow(event.kind)) {
        row->setContentsMargins(0, 1, 0, 1);
        row->addWidget(symbolLabel(symbol, Ui::Theme::tertiaryText(), 11, this));
        row->addWidget(elidedLabel(event.title, Ui::TextStyle::caption, Ui::Theme::secondaryText(), this));
        if (hasSubtitle)
            row->addWidget(elidedLabel(*event.subtitle, Ui::TextStyle::caption, Ui::Theme::tertiaryText(), this));
        row->addStretch(1);
        auto *time = textLabel(timeOf(event.at), Ui::TextStyle::caption2, Ui::Theme::tertiaryText(), this);
        time->setFont(Ui::Theme::monospacedDigits(time->font()));
        row->addWidget(time);
        return;
    }

    m_opensChat = event.threadId.has_value();
    row->setContentsMargins(4, 3, 4, 3);
    auto *icon = symbolLabel(symbol, accent.isValid() ? accent : Ui::Theme::secondaryText(), 13, this);
    icon->setContentsMargins(0, 2, 0, 0);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(1);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->addWidget(elidedLabel(event.title, Ui::TextStyle::callout, Ui::Theme::primaryText(), this, QFont::Medium));
    if (event.instanceLabel && !event.instanceLabel->isEmpty())
        titleLine->addWidget(new Ui::ChipBadge(*event.instanceLabel, this));
    if (m_opensChat) {
        // Made in the same case as the hover connection below, so the slot there does not meet a
        // null mark.
        m_openMark = symbolLabel(QStringLiteral("arrow.up.right.square"), Ui::Theme::tertiaryText(), 11, this);
        m_openMark->setVisible(false);
        titleLine->addWidget(m_openMark);
    }
    titleLine->addStretch(1);
    middle->addLayout(titleLine);
    if (hasSubtitle) {
        auto *subtitle = textLabel(*event.subtitle, Ui::TextStyle::caption, Ui::Theme::secondaryText(), this);
        subtitle->setWordWrap(true);
        // Room for two wrapped lines and 2 pixels to spare: a line spacing of 15 gives 32. Longer
        // text is cut off without an ellipsis.
        subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
        middle->addWidget(subtitle);
    }
    row->addLayout(middle, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(1);
    // A missing, zero or negative amount leaves the time alone on the right.
    if (event.amount && *event.amount > 0) {
        auto *amount = textLabel(Lumera::rub(*event.amount), Ui::TextStyle::callout,
                                 accent.isValid() ? accent : Ui::Theme::primaryText(), this, QFont::Bold);
        amount->setFont(Ui::Theme::monospacedDigits(amount->font()));
        right->addWidget(amount, 0, Qt::AlignRight);
    }
    auto *time = textLabel(timeOf(event.at), Ui::TextStyle::caption2, Ui::Theme::tertiaryText(), this);
    time->setFont(Ui::Theme::monospacedDigits(time->font()));
    right->addWidget(time, 0, Qt::AlignRight);
    right->addStretch(1);
    row->addLayout(right);

    if (m_opensChat) {
        setToolTip(QStringLiteral("Открыть это сообщение в чате"));
        setCursor(Qt::PointingHandCursor);
        // Each clickable row listens, not just the one under the mouse, so the row that loses the
        // hover also hides its mark and repaints.
        connect(&m_card, &HistoryCard::hoveredChanged, this, [this] {
            m_openMark->setVisible(hovered());
            update();
        });
    }
}

bool EventRow::hovered() const
{
    return m_opensChat && m_card.hoveredEventId() == m_event.id;
}

void EventRow::paintEvent(QPaintEvent *)
{
    if (!hovered())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(path, Ui::Theme::withAlpha(Ui::Theme::primaryText(), 0.05));
}

void EventRow::enterEvent(QEnterEvent *)
{
    if (m_opensChat)
        m_card.setHovered(m_event.id);
}

void EventRow::leaveEvent(QEvent *)
{
    // The id is cleared only while it is still this row's, so a late leave does not wipe the hover
    // of another row.
    if (m_opensChat && m_card.hoveredEventId() == m_event.id)
        m_card.setHovered(std::nullopt);
}

void EventRow::mouseReleaseEvent(QMouseEvent *event)
{
    // m_opensChat was set from threadId.has_value(), which is what makes the dereference below
    // valid.
    if (m_opensChat && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openChatRequested(*m_event.threadId, chatLabelOf(m_event), m_event.messageId);
}

} // namespace ClientCard
