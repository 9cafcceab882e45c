/*
 * Lays out one message as a column of attachment rows, text and a meta line, then paints the
 * rounded shape behind them. The constructor does all the building from its own copy of the
 * message; sizeHint and paintEvent later read that copy and the text width measured there. Nothing
 * updates a finished bubble, so a message that changes needs a new one.
 */
#include "inbox/MessageBubble.h"

#include "api/WriteCheck.h"
#include "base/DateText.h"
#include "inbox/AttachmentRow.h"
#include "inbox/MessageText.h"
#include "ui/StyledLooks.h"
#include "ui/IconRegistry.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Inbox {

using Models::ThreadMessage;

QString MessageBubble::timeText(const QDateTime &moment)
{
    // Hours and minutes on the user's clock, no seconds, Russian words.
    return Lumera::userHourMinute(moment);
}

QString MessageBubble::statusSymbol(ThreadMessage::Status status)
{
    // No default label, so a compiler can warn when a new status is left out; failed leaves the
    // switch for the symbol below it.
    switch (status) {
    case ThreadMessage::Status::sending:
        return QStringLiteral("clock");
    case ThreadMessage::Status::sent:
        return QStringLiteral("checkmark");
    case ThreadMessage::Status::unconfirmed:
        return QStringLiteral("arrow.clockwise");
    case ThreadMessage::Status::failed:
        break;
    }
    return QStringLiteral("exclamationmark.circle");
}

MessageBubble::MessageBubble(const ThreadMessage &message, AttachmentCache &cache, QWidget *parent)
    : QWidget(parent), m_message(message)
{
    const bool outbound = message.isOutbound();
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(kMaxWidth);
    // Maximum lets a layout make the bubble narrower than its hint but not wider, so a short
    // message stays a small bubble instead of filling the row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 7, 10, 7);
    column->setSpacing(6);
    for (const Models::ThreadAttachment &a : message.attachments)
        column->addWidget(new AttachmentRow(a, outbound, cache, this));
    if (!message.text.isEmpty()) {
        auto *text = new MessageText(message.text, outbound, false, this);
        // The 20 is the column's left and right margins of 10 each, leaving 360 of the 380 for
        // text.
        text->setWidest(kMaxWidth - 20);
        const QFontMetrics metrics(text->font());
        // Each line is measured unwrapped with 2 pixels to spare. The result may be far above the
        // limit; sizeHint caps it.
        for (const QString &line : message.text.split(QLatin1Char('\n')))
            m_textWidth = std::max(m_textWidth, metrics.horizontalAdvance(line) + 2);
        // The placeholder further down is for messages with neither text nor files; files alone
        // need no words.
        column->addWidget(text);
    } else if (message.attachments.isEmpty()) {
        auto *placeholder = new MessageText(QStringLiteral("(без текста)"), outbound, true, this);
        placeholder->setWidest(kMaxWidth - 20);
        column->addWidget(placeholder);
    }

    const QColor metaColor = outbound ? Ui::Theme::withAlpha(Qt::white, 0.7) : Ui::Theme::secondaryText();
    auto *meta = new QHBoxLayout;
    meta->setSpacing(3);
    meta->setContentsMargins(0, 0, 0, 1);
    auto *time = new QLabel(timeText(message.createdAt), this);
    time->setFont(Ui::Theme::font(Ui::TextStyle::caption2));
    QPalette pal = time->palette();
    pal.setColor(QPalette::WindowText, metaColor);
    time->setPalette(pal);
    meta->addWidget(time);
    if (outbound) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("status"));
        icon->setPixmap(Ui::Icons::pixmap(statusSymbol(message.status), metaColor, 11, devicePixelRatioF()));
        // Only the two states that call for the reader's attention explain themselves; the others
        // keep an empty tooltip.
        icon->setToolTip(message.status == ThreadMessage::Status::failed          ? QStringLiteral("Не отправлено")
                         : message.status == ThreadMessage::Status::unconfirmed ? Api::kUnconfirmedText
                                                                                : QString());
        meta->addWidget(icon);
    }
    if (outbound && message.status == ThreadMessage::Status::failed) {
        // The text stays here until it is sent.
        auto *retry = new QPushButton(QStringLiteral("Повторить"), this);
        retry->setFlat(true);
        retry->setCursor(Qt::PointingHandCursor);
        retry->setFont(Ui::Theme::font(Ui::TextStyle::caption2, QFont::DemiBold));
        Ui::ButtonLook look = Ui::flatTextLook(Qt::white, {}, {6, 0, 0, 0});
        look.underline = true;
        Ui::setButtonLook(retry, look);
        meta->addWidget(retry);
        // Only the id goes out. The receiver may drop this bubble in answer, but must not delete
        // it before the click has returned.
        connect(retry, &QPushButton::clicked, this, [this] { emit retryRequested(m_message.id); });
    }
    meta->addStretch();
    column->addLayout(meta);
}

QSize MessageBubble::sizeHint() const
{
    const QSize base = QWidget::sizeHint();
    const QMargins margins = layout()->contentsMargins();
    const int width = std::min(kMaxWidth, std::max(base.width(), m_textWidth + margins.left() + margins.right()));
    if (width == base.width())
        return base;
    // A wider bubble wraps into fewer lines, so the layout's own height no longer fits and is
    // worked out again for the new width.
    return {width, hasHeightForWidth() ? heightForWidth(width) : base.height()};
}

QColor MessageBubble::fill() const
{
    if (!m_message.isOutbound())
        return Ui::Theme::surface();
    // An unconfirmed reply keeps the brand colour; only a definite failure turns red.
    if (m_message.status == ThreadMessage::Status::failed)
        return Ui::Theme::withAlpha(QColor(Qt::red), 0.7);
    return Ui::Style::brand();
}

void MessageBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the one-pixel outline within the widget, where its edge would
    // otherwise be cut.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(shape, fill());
    if (!m_message.isOutbound()) {
        p.setPen(QPen(Ui::Theme::withAlpha(Ui::Theme::primaryText(), 0.08), 1));
        p.drawPath(shape);
    }
}

} // namespace Inbox
