/*
 * Shows one dialog inside the client card and sends replies to it. The store holds the messages,
 * the typed text, the sending state, the highlighted message and the pending scroll target; the
 * widget mirrors them through three signals. Typed text goes to the store at once, and sending
 * reads it from there. A change of messages replaces the bubbles, so code that runs later finds a
 * bubble again by message id instead of keeping a pointer. Scrolling waits for the event loop,
 * because positions are right only after layout.
 */
#include "clientcard/InlineChat.h"

#include "base/Launch.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/ClientCardStore.h"
#include "ui/Buttons.h"
#include "ui/CardParts.h"
#include "ui/StyledLooks.h"
#include "ui/UnconfirmedLine.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

namespace ClientCard {

namespace {

// One message bubble; the highlight is painted over it.
class Bubble : public QWidget {
public:
    Bubble(const Models::ThreadMessage &message, QWidget *parent) : QWidget(parent), m_outbound(message.isOutbound())
    {
        // The message id doubles as the object name, which is how bubbleFor() finds this widget.
        setObjectName(message.id);
        auto *stack = new QVBoxLayout(this);
        stack->setContentsMargins(10, 6, 10, 6);
        stack->setSpacing(2);
        auto *text = textLabel(message.text, Ui::TextStyle::callout,
                               m_outbound ? QColor(Qt::white) : Ui::Theme::primaryText(), this);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The bubble is as wide as its longest line, up to a limit, so the
        // wrapped height is known before the row is laid out.
        int widest = 0;
        for (const QString &line : message.text.split(QLatin1Char('\n')))
            widest = std::max(widest, text->fontMetrics().horizontalAdvance(line));
        // With a longest line of 200 pixels the text is 202 wide; an empty message gets 40, and a
        // line of 600 is held to 420 and wraps. The 2 extra pixels keep the longest line from
        // wrapping by rounding.
        text->setFixedWidth(std::clamp(widest + 2, 40, kMaxTextWidth));
        stack->addWidget(text);
        const QString when = QLocale(QLocale::Russian, QLocale::Russia)
                                 .toString(message.createdAt.toLocalTime(), QStringLiteral("d MMM, HH:mm"));
        auto *time = new QLabel(when, this);
        time->setTextFormat(Qt::PlainText);
        time->setFont(Ui::Theme::systemFont(9));
        QPalette pal = time->palette();
        pal.setColor(QPalette::WindowText,
                     m_outbound ? Ui::Theme::withAlpha(Qt::white, 0.7) : Ui::Theme::secondaryText());
        time->setPalette(pal);
        stack->addWidget(time);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    static constexpr int kMaxTextWidth = 420;
    // Opacity of the overlay, from 0.22 down to 0 for none. Whoever changes it on a visible bubble
    // must call update() as well.
    double highlight = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        Ui::fillRounded(p, QRectF(rect()), 10, m_outbound ? brandColor() : Ui::Theme::tertiaryFill());
        if (highlight > 0)
            Ui::fillRounded(p, QRectF(rect()), 10, Ui::Theme::withAlpha(accentColor(), highlight));
    }

private:
    bool m_outbound;
};

// The list's backdrop: a rounded rectangle in a quiet fill.
QWidget *listBackdrop()
{
    const QColor quaternary = Ui::Theme::quaternaryText();
    return new Ui::RoundedFill(10, Ui::Theme::withAlpha(quaternary, quaternary.alphaF() * 0.25));
}

} // namespace

InlineChat::InlineChat(ClientCardStore &store, std::function<void(QString)> onOpenThread, QWidget *parent)
    : QWidget(parent), m_store(store), m_onOpenThread(std::move(onOpenThread))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 4, 0, 0);
    stack->setSpacing(6);

    auto *header = new QHBoxLayout;
    m_title = textLabel(QString(), Ui::TextStyle::caption, brandColor(), this, QFont::DemiBold);
    header->addWidget(m_title);
    header->addStretch(1);
    auto *toInbox = new Ui::IconButton(QStringLiteral("arrow.up.right.square"), this);
    toInbox->setText(QStringLiteral("В Общение"));
    toInbox->setFont(Ui::Theme::font(Ui::TextStyle::caption2));
    toInbox->setIconSize(11);
    toInbox->setAccessibleName(QStringLiteral("В Общение"));
    // The id is normalized on the way out, and nothing happens when no dialog is open or no
    // callback was given.
    connect(toInbox, &QAbstractButton::clicked, this, [this] {
        if (m_store.chatThreadId() && m_onOpenThread)
            m_onOpenThread(normalizedDialogId(*m_store.chatThreadId()));
    });
    header->addWidget(toInbox);
    auto *close = new Ui::IconButton(QStringLiteral("xmark.circle.fill"), this);
    close->setToolTip(QStringLiteral("Закрыть чат"));
    close->setAccessibleName(QStringLiteral("Закрыть чат"));
    connect(close, &QAbstractButton::clicked, this, [this] { m_store.closeChat(); });
    header->addWidget(close);
    stack->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFixedHeight(320);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = listBackdrop();
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 6, 6, 6);
    m_listLayout->setSpacing(5);
    // The scroll area takes ownership of the list here. The layout has to be in place before this
    // call, or the list's content would not show.
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which switches the background fill on; left on, it would paint
    // behind the rounded corners.
    m_list->setAutoFillBackground(false);
    stack->addWidget(m_scroll);

    auto *replyRow = new QHBoxLayout;
    replyRow->setSpacing(6);
    m_reply = new GrowingTextEdit(QStringLiteral("Сообщение…"), 1, 4, this);
    m_reply->setAccessibleName(QStringLiteral("Сообщение…"));
    Ui::setFieldLook(m_reply, Ui::textBoxLook());
    // Filled before the signal is connected, so a draft already in the store is not written back
    // to it.
    m_reply->setTextIfDifferent(m_store.chatText());
    connect(m_reply, &QPlainTextEdit::textChanged, this, [this] {
        m_store.setChatText(m_reply->toPlainText());
        syncSendButton();
    });
    // Return and the button both go through the store, which refuses a second reply.
    connect(m_reply, &GrowingTextEdit::submitted, this, [this] { Lumera::launch(m_store.sendChat(), "client card reply"); });
    replyRow->addWidget(m_reply, 1);
    m_send = new Ui::IconButton(QStringLiteral("paperplane.fill"), this);
    m_send->setAccessibleName(QStringLiteral("Отправить"));
    connect(m_send, &QAbstractButton::clicked, this, [this] { Lumera::launch(m_store.sendChat(), "client card reply"); });
    replyRow->addWidget(m_send);
    stack->addLayout(replyRow);
    m_note = stubText(QString(), this);
    m_note->setWordWrap(true);
    m_note->hide();
    stack->addWidget(m_note);
    m_unconfirmed = new Ui::UnconfirmedLine(this);
    stack->addWidget(m_unconfirmed);

    // These signals report later changes only, so the two calls below fill in the state the store
    // already has.
    connect(&m_store, &ClientCardStore::chatChanged, this, &InlineChat::syncHeader);
    connect(&m_store, &ClientCardStore::chatMessagesChanged, this, &InlineChat::rebuildMessages);
    connect(&m_store, &ClientCardStore::highlightChanged, this, &InlineChat::startHighlight);
    syncHeader();
    rebuildMessages();
}

void InlineChat::syncHeader()
{
    m_title->setText(m_store.chatLabel());
    // The store empties the typed text after a successful reply.
    m_reply->setTextIfDifferent(m_store.chatText());
    // Called directly as well, because textChanged stays silent when the text was already equal,
    // while the sending state or the note may have changed.
    syncSendButton();
}

void InlineChat::syncSendButton()
{
    // Blocked while a reply is on its way and while the text is blank; the note line is refreshed
    // in the same step.
    m_send->setEnabled(!m_store.isChatSending() && hasText(m_store.chatText()));
    Ui::showWriteNote(m_store.chatNote(), m_note, m_unconfirmed);
}

QWidget *InlineChat::bubbleFor(const QString &messageId) const
{
    // Each message is a nested row layout. The closing stretch has no layout and the spacers
    // inside a row have no widget, so both are passed over. A message that is not in the list
    // gives null.
    for (int i = 0; i < m_listLayout->count(); ++i) {
        QLayoutItem *item = m_listLayout->itemAt(i);
        if (QLayout *row = item->layout()) {
            for (int j = 0; j < row->count(); ++j)
                if (QWidget *w = row->itemAt(j)->widget(); w && w->objectName() == messageId)
                    return w;
        }
    }
    return nullptr;
}

void InlineChat::rebuildMessages()
{
    const auto &messages = m_store.chatMessages();
    clearLayout(m_listLayout);
    for (const auto &message : messages) {
        auto *row = new QHBoxLayout;
        auto *bubble = new Bubble(message, m_list);
        // A rebuild in the middle of a fade makes new bubbles, so the highlighted one takes over
        // the current opacity instead of losing its mark.
        if (message.id == m_store.highlightedMessageId())
            bubble->highlight = m_highlightAlpha;
        row->setSizeConstraint(QLayout::SetDefaultConstraint);
        if (message.isOutbound()) {
            // The fixed 40 pixels keep a gap on the far side even when the stretch shrinks to
            // nothing; outbound bubbles sit on the right, the others on the left.
            row->addSpacing(40);
            row->addStretch(1);
            row->addWidget(bubble);
        } else {
            row->addWidget(bubble);
            row->addStretch(1);
            row->addSpacing(40);
        }
        m_listLayout->addLayout(row);
    }
    // Takes the spare height, so a short dialog stays at the top instead of spreading out.
    m_listLayout->addStretch(1);
    // The shown count starts at -1, so even an empty first list counts as a change. A rebuild with
    // the same number of messages keeps the reader's position unless a scroll is pending.
    const bool countChanged = messages.size() != m_shownCount;
    m_shownCount = messages.size();
    // While hidden nothing is scheduled and the target stays with the store; showEvent() does the
    // scrolling later.
    if ((countChanged || m_store.hasPendingScroll()) && isVisible())
        QTimer::singleShot(0, this, &InlineChat::scrollIntoPlace);
}

void InlineChat::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &InlineChat::scrollIntoPlace);
}

void InlineChat::scrollIntoPlace()
{
    // Brings the list to its full size first, since both the bubble's position and the scroll
    // bar's range depend on it.
    m_list->adjustSize();
    if (const auto target = m_store.takePendingScroll()) {
        if (QWidget *bubble = bubbleFor(*target)) {
            const int centre = bubble->mapTo(m_list, QPoint(0, bubble->height() / 2)).y();
            // Puts the bubble's middle in the middle of the view: a centre at 1030 in a view 320
            // high scrolls to 870. Near either end the scroll bar clamps the value to its range.
            m_scroll->verticalScrollBar()->setValue(centre - m_scroll->viewport()->height() / 2);
            return;
        }
    }
    // Reached without a target, or when its bubble is not in the list: the newest end is shown.
    if (!m_store.chatMessages().isEmpty())
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
}

void InlineChat::startHighlight()
{
    const auto id = m_store.highlightedMessageId();
    // Clearing the highlight leaves no id, so there is nothing to start.
    if (!id)
        return;
    m_highlightAlpha = 0.22;
    // An animation stopped before its end does not emit finished, so the old fade cannot clear the
    // highlight that is starting now.
    if (m_fade)
        m_fade->stop();
    // Half a second of highlight, then a 1.2 second fade.
    QTimer::singleShot(500, this, [this, id] {
        // The highlight may have moved to another message or been cleared during the delay; this
        // timer then has nothing to fade.
        if (m_store.highlightedMessageId() != id)
            return;
        auto *fade = new QVariantAnimation(this);
        // The animation deletes itself when it stops. The guarded pointer then turns null, so the
        // next startHighlight() does not touch a dead object.
        m_fade = fade;
        fade->setStartValue(0.22);
        fade->setEndValue(0.0);
        fade->setDuration(1200);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade, &QVariantAnimation::valueChanged, this, [this, id](const QVariant &v) {
            m_highlightAlpha = v.toDouble();
            // Looked up on every step because a rebuild can replace the bubble mid-fade. The cast
            // holds as long as the rows contain no widgets but Bubbles.
            if (auto *bubble = static_cast<Bubble *>(bubbleFor(*id))) {
                bubble->highlight = m_highlightAlpha;
                bubble->update();
            }
        });
        connect(fade, &QVariantAnimation::finished, this, [this] { m_store.clearHighlight(); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

} // namespace ClientCard
