/*
 * Shows one comment with its replies as a conversation, with a composer below. The pane acts on
 * nothing itself: read toggles, draft edits and send requests leave as signals, and the state
 * comes in through setComment, setDraft and setSending. m_comment holds the comment on show, and
 * m_followEnd says whether the view sticks to the bottom while the bubbles are being laid out. The
 * send button follows from the composer's text and m_sending.
 */
#include "comments/CommentThreadPane.h"

#include "base/DateText.h"
#include "comments/CommentsLogic.h"
#include "ui/SectionBar.h"
#include "ui/Style.h"
#include "ui/ElidedLabel.h"
#include "ui/Looks.h"
#include "ui/StyledLooks.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimeZone>

#include <algorithm>

namespace Comments {

namespace {

QString bubbleDate(const QDateTime &date)
{
    using F = Lumera::DateField;
    return Lumera::formatDate(date, {F::day, F::monthShort, F::hour, F::minute}, QTimeZone::systemTimeZone());
}

QLabel *label(const QString &text, int pointSize, QWidget *parent, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

// One bubble at its depth's indent, as far as the pane has room for: the
// indent gives way before the bubble narrows below its least width, so a
// deep reply in a narrow pane stands where the pane ends instead of running
// past it.
class IndentedBubble : public QWidget {
public:
    IndentedBubble(QWidget *card, int indent) : m_card(card), m_indent(indent)
    {
        // The card becomes a child of this row, so deleting the row deletes the card.
        card->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The indent is what the width leaves beyond the card's minimum. With a minimum of 200 and an
    // indent of 48, a width of 300 gives 48, 220 gives 20 and 150 gives 0. m_indent must not be
    // negative, since std::clamp needs its bounds in order.
    int indentAt(int width) const { return std::clamp(width - m_card->minimumSizeHint().width(), 0, m_indent); }

    QSize sizeHint() const override
    {
        const QSize s = m_card->sizeHint();
        return {s.width() + m_indent, s.height()};
    }
    // Leaves the indent out, unlike sizeHint, so that a deep reply does not raise the least width
    // of the conversation.
    QSize minimumSizeHint() const override { return m_card->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Must use the same indent as resizeEvent; otherwise the height would be worked out for a
        // different wrapping of the text than the one shown.
        const int room = width - indentAt(width);
        return m_card->hasHeightForWidth() ? m_card->heightForWidth(room) : m_card->sizeHint().height();
    }

protected:
    bool event(QEvent *event) override
    {
        // The card is placed by hand, without a layout. When its size hints change, the request
        // arrives here and has to be passed on to the layout around this row.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int indent = indentAt(width());
        m_card->setGeometry(indent, 0, width() - indent, height());
    }

private:
    QWidget *m_card;
    int m_indent;
};

} // namespace

CommentThreadPane::CommentThreadPane(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    // Nothing selected.
    auto *empty = new QWidget(m_stack);
    auto *el = new QVBoxLayout(empty);
    el->addStretch();
    auto *icon = label(QStringLiteral("💬"), 30, empty);
    icon->setAlignment(Qt::AlignCenter);
    el->addWidget(icon);
    auto *pick = label(QStringLiteral("Выбери комментарий слева"), 13, empty);
    pick->setAlignment(Qt::AlignCenter);
    pick->setForegroundRole(QPalette::Mid);
    el->addWidget(pick);
    auto *keys = label(QStringLiteral("j/k — по списку · e — разобрано · Ctrl+Enter — отправить"), 11, empty);
    keys->setAlignment(Qt::AlignCenter);
    keys->setWordWrap(true);
    Ui::setTextColor(keys, QColor(0x9a, 0x9a, 0xa0));
    el->addWidget(keys);
    el->addStretch();
    // Becomes page 0, and the thread page added at the end becomes page 1. setComment picks them
    // by number, so the order matters.
    m_stack->addWidget(empty);

    // A comment.
    auto *thread = new QWidget(m_stack);
    auto *tl = new QVBoxLayout(thread);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);

    auto *header = new QWidget(thread);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 12, 12, 12);
    hl->setSpacing(10);
    m_avatar = label(QString(), 14, header, true);
    m_avatar->setFixedSize(34, 34);
    m_avatar->setAlignment(Qt::AlignCenter);
    const QColor brand = Ui::Style::brand();
    Ui::paintFill(m_avatar, QColor(61, 0, 139, 38), 17);
    Ui::setTextColor(m_avatar, brand);
    hl->addWidget(m_avatar);
    auto *names = new QVBoxLayout();
    names->setSpacing(1);
    // The student's name, cut at the end beside the button in a narrow pane.
    m_name = new Ui::ElidedLabel(QString(), header);
    {
        QFont f = m_name->font();
        f.setPointSize(14);
        f.setBold(true);
        m_name->setFont(f);
    }
    // The course and the lesson in one line, cut at the end in a narrow pane.
    m_subtitle = new Ui::ElidedLabel(QString(), header);
    {
        QFont f = m_subtitle->font();
        f.setPointSize(11);
        m_subtitle->setFont(f);
    }
    m_subtitle->setForegroundRole(QPalette::Mid);
    names->addWidget(m_name);
    names->addWidget(m_subtitle);
    hl->addLayout(names, 1);
    m_read = new QPushButton(header);
    Ui::setButtonRole(m_read, Ui::ButtonRole::bordered);
    connect(m_read, &QPushButton::clicked, this, [this] {
        // Sends the state wanted, the opposite of the present one. The button keeps its look until
        // setComment brings the changed comment.
        if (m_comment)
            emit readToggled(m_comment->id, !m_comment->readByTeacher);
    });
    hl->addWidget(m_read);
    tl->addWidget(header);
    tl->addWidget(Ui::makeDivider(thread));

    auto *scroll = new QScrollArea(thread);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *conversation = new QWidget(scroll);
    m_bubbles = new QVBoxLayout(conversation);
    m_bubbles->setContentsMargins(12, 12, 12, 12);
    m_bubbles->setSpacing(10);
    // This stretch stays the last item: bubbles are inserted before it and so gather at the top,
    // and setComment spares it when clearing.
    m_bubbles->addStretch();
    scroll->setWidget(conversation);
    // The conversation keeps a readable height however low the pane gets.
    scroll->setMinimumHeight(160);
    QScrollBar *bar = scroll->verticalScrollBar();
    // The full height is known only once the bubbles are laid out, so the range can grow after
    // scrollToEnd has run; each new maximum is followed while the flag is up. setValue does not
    // raise actionTriggered, so this does not switch the following off.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int most) {
        if (m_followEnd)
            bar->setValue(most);
    });
    // Scrolled by hand (wheel, keys, the bar): the conversation stays there.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_followEnd = false; });
    tl->addWidget(scroll, 1);
    tl->addWidget(Ui::makeDivider(thread));

    auto *composerRow = new QWidget(thread);
    auto *cl = new QHBoxLayout(composerRow);
    cl->setContentsMargins(10, 10, 10, 10);
    cl->setSpacing(8);
    m_composer = new QPlainTextEdit(composerRow);
    m_composer->setPlaceholderText(QStringLiteral("Ответ ученице…  (Ctrl+Enter — отправить)"));
    m_composer->setTabChangesFocus(true);
    const int line = m_composer->fontMetrics().lineSpacing();
    m_composer->setMinimumHeight(line + 20);
    m_composer->setMaximumHeight(line * 6 + 20);
    m_composer->setFixedHeight(line * 2 + 20);
    Ui::setFieldLook(m_composer, Ui::textBoxLook());
    // The filter sees the keys before the editor does, which is how Ctrl+Enter becomes a send.
    m_composer->installEventFilter(this);
    // Reports edits made in the field; setDraft blocks this signal, so a draft put in from outside
    // is not sent back as an edit.
    connect(m_composer, &QPlainTextEdit::textChanged, this, [this] {
        updateSendEnabled();
        emit draftEdited(m_composer->toPlainText());
    });
    cl->addWidget(m_composer, 1);
    m_send = new QPushButton(Ui::Icons::icon(QStringLiteral("paperplane.fill"), Ui::Theme::brand(), 14), QString(),
                             composerRow);
    Ui::setButtonRole(m_send, Ui::ButtonRole::bordered);
    m_send->setToolTip(QStringLiteral("Отправить (Ctrl+Return)"));
    m_send->setAccessibleName(QStringLiteral("Отправить"));
    connect(m_send, &QPushButton::clicked, this, &CommentThreadPane::sendRequested);
    cl->addWidget(m_send, 0, Qt::AlignBottom);
    tl->addWidget(composerRow);
    m_stack->addWidget(thread);

    setComment(std::nullopt);
}

bool CommentThreadPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_composer && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Covers both the main Return and the keypad's Enter. Other modifiers held along with Ctrl
        // make no difference.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & Qt::ControlModifier)) {
            // One press, one request: the inbox refuses a second send while one runs.
            emit sendRequested();
            // Swallows the key, so the editor does not act on it as well. The request goes out
            // without asking canSend, so a disabled button does not hold this path back and the
            // receiver has to decide.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommentThreadPane::scrollToEnd()
{
    // The flag goes up first for the growth still to come, and the jump below covers what is
    // already laid out. Without a comment this just lowers the flag.
    m_followEnd = m_comment.has_value();
    if (m_followEnd)
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
}

void CommentThreadPane::setComment(const std::optional<Api::ECComment> &comment)
{
    // Compared with the old comment before it is replaced. A refresh of the same one, with a new
    // reply for instance, keeps following the end; another comment, or none, starts without it.
    if (!comment || !m_comment || comment->id != m_comment->id)
        m_followEnd = false;
    m_comment = comment;
    if (!comment) {
        // The old bubbles stay in the hidden page until the next comment replaces them.
        m_stack->setCurrentIndex(0);
        return;
    }
    m_stack->setCurrentIndex(1);
    m_avatar->setText(comment->studentName.isEmpty() ? QString() : comment->studentName.left(1));
    m_name->setText(comment->studentName);
    m_subtitle->setText(threadSubtitle(*comment));
    // The icon and the text name what a press will do, not the present state: a read comment
    // offers to become unread.
    const QString symbol = comment->readByTeacher ? QStringLiteral("envelope.badge") : QStringLiteral("checkmark.circle");
    m_read->setIcon(Ui::Icons::icon(symbol, Ui::Theme::primaryText(), 14));
    m_read->setProperty("symbol", symbol);
    if (comment->readByTeacher) {
        m_read->setText(QStringLiteral("Непрочитано"));
        m_read->setToolTip(QStringLiteral("Вернуть в непрочитанные"));
    } else {
        m_read->setText(QStringLiteral("Разобрано (e)"));
        m_read->setToolTip(QStringLiteral("Пометить разобранным и перейти к следующему"));
    }

    // Clears the bubbles and stops at the closing stretch. takeAt hands the item over, and
    // deleting a layout item does not delete its widget, so both are deleted here.
    while (m_bubbles->count() > 1) {
        QLayoutItem *item = m_bubbles->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    // The comment itself opens the conversation at depth 0. With two replies the bubbles take
    // places 0, 1 and 2, and the stretch moves to 3.
    m_bubbles->insertWidget(at++, bubble(comment->studentName, QStringLiteral("client"), comment->body,
                                         comment->createdAt, 0));
    for (const Api::ECReply &r : comment->replies)
        m_bubbles->insertWidget(at++, bubble(r.authorName, r.authorRole, r.body, r.createdAt, r.depth));
    updateSendEnabled();
}

// Builds one message and returns it without a parent; insertWidget in setComment gives it one. The
// role decides the fill, the colour of the name and the curator mark.
QWidget *CommentThreadPane::bubble(const QString &author, const QString &role, const QString &text,
                                   const QDateTime &date, int64_t depth)
{
    const bool staff = isStaffRole(role);
    auto *card = new QFrame();
    card->setObjectName(QStringLiteral("bubble"));
    card->setProperty("staff", staff);
    if (staff)
        Ui::paintFill(card, QColor(61, 0, 139, 18), 10);
    else
        Ui::paintFill(card, QPalette::Window, 10);
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(10, 10, 10, 10);
    cl->setSpacing(2);
    auto *top = new QHBoxLayout();
    top->setSpacing(6);
    // A long name gives way first: it ends in "…" before the bubble would
    // have to stand left of its depth.
    auto *who = new Ui::ElidedLabel(author, card);
    {
        QFont f = who->font();
        f.setPointSize(11);
        f.setBold(true);
        who->setFont(f);
    }
    if (staff)
        Ui::setTextColor(who, Ui::Style::brand());
    top->addWidget(who);
    if (staff) {
        auto *curator = label(QStringLiteral("куратор"), 10, card);
        curator->setForegroundRole(QPalette::Mid);
        top->addWidget(curator);
    }
    auto *when = label(bubbleDate(date), 10, card);
    Ui::setTextColor(when, QColor(0x9a, 0x9a, 0xa0));
    top->addWidget(when);
    top->addStretch(1);
    cl->addLayout(top);
    auto *body = label(text, 13, card);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cl->addWidget(body);
    // bubbleIndent turns the depth into the widest indent allowed; IndentedBubble uses less of it
    // when the pane is narrow.
    auto *row = new IndentedBubble(card, bubbleIndent(depth));
    row->setObjectName(QStringLiteral("bubbleRow"));
    return row;
}

void CommentThreadPane::setDraft(const QString &draft)
{
    // The same text coming back, as after an edit reported by draftEdited, must not reset the
    // field, or the cursor would jump to the end during typing.
    if (m_composer->toPlainText() == draft)
        return;
    // Keeps textChanged from announcing this text as a user's edit. The handler is then skipped as
    // a whole, so the send button is updated by hand below.
    const QSignalBlocker block(m_composer);
    m_composer->setPlainText(draft);
    m_composer->moveCursor(QTextCursor::End);
    updateSendEnabled();
}

QString CommentThreadPane::draft() const
{
    return m_composer->toPlainText();
}

void CommentThreadPane::setSending(bool sending)
{
    // Affects the button alone; the composer stays open for typing while a send runs.
    m_sending = sending;
    updateSendEnabled();
}

void CommentThreadPane::updateSendEnabled()
{
    // Has to run after any change to the text or to m_sending, which is why the text handler,
    // setComment, setDraft and setSending call it.
    m_send->setEnabled(canSend(m_composer->toPlainText(), m_sending));
}

} // namespace Comments
