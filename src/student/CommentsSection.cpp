/*
 * Shows a lesson's comments under a composer and carries her text through a send. The model owns
 * the comments and the state of the send; its signals lead to render(), which rebuilds all the
 * rows, or to renderComposer(), which refreshes only the controls. A send starts in send() and
 * ends in letGo(), reached either from the model's report that the comment is listed or from the
 * send's own answer, whichever comes first. Text that did not go stays in or returns to the field,
 * and holdUnsent() passes it to the model so that it can outlast this widget.
 */
#include "student/CommentsSection.h"

#include "base/DateText.h"
#include "api/WriteCheck.h"
#include "base/Launch.h"
#include "student/CommentThread.h"
#include "student/LessonPlayerModel.h"
#include "student/StudentWidgets.h"
#include "student/WrappedText.h"
#include "ui/Buttons.h"
#include "ui/ElidedLabel.h"
#include "ui/FlowLayout.h"
#include "ui/IconRegistry.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/StyledLooks.h"
#include "ui/UnconfirmedLine.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

namespace Student {

namespace {

// The initials disc of a comment's author.
class InitialsDisc : public QWidget {
public:
    // The initials are worked out once here, not at each paint; a changed name needs a new disc,
    // which render() provides by rebuilding the rows.
    InitialsDisc(const QString &name, bool curator, QWidget *parent)
        : QWidget(parent), m_text(Ui::initials(name)), m_curator(curator)
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ui::Theme::withAlpha(m_curator ? Ui::Style::brand() : Ui::Theme::standardGray(), 0.18));
        p.drawEllipse(rect());
        p.setPen(m_curator ? Ui::Style::brand() : Ui::Theme::secondaryText());
        p.setFont(Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    bool m_curator;
};

// An answer's indentation with its bar.
class ReplyIndent : public QWidget {
public:
    explicit ReplyIndent(QWidget *parent) : QWidget(parent) { setFixedWidth(24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The bar is 2 points wide and stops 2 short of each end: in a row 60 high it runs from 2
        // to 58. The rest of the 24-point width stays empty as the indentation.
        p.fillRect(QRect(0, 2, 2, height() - 4), Ui::Theme::withAlpha(Ui::Style::brand(), 0.25));
    }
};

} // namespace

CommentsSection::CommentsSection(LessonPlayerModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(18);
    auto *rule = new QWidget(this);
    auto *ruleLayout = new QVBoxLayout(rule);
    ruleLayout->setContentsMargins(0, 6, 0, 6);
    ruleLayout->addWidget(divider(rule));
    col->addWidget(rule);

    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(QStringLiteral("Комментарии"), Ui::Theme::font(Ui::TextStyle::title3, QFont::DemiBold),
                                 Ui::Style::brand(), this));
    header->addStretch(1);
    m_order = new QPushButton(this);
    m_order->setIcon(Ui::Icons::icon(QStringLiteral("arrow.up.arrow.down"), Ui::Theme::secondaryText(), 14));
    m_order->setIconSize(QSize(14, 14));
    m_order->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    m_order->setCursor(Qt::PointingHandCursor);
    {
        Ui::ButtonLook look = Ui::buttonLook(Ui::ButtonRole::plain);
        look.text = Ui::Theme::secondaryText();
        look.hoverFill = Ui::Theme::quaternaryFill();
        look.pressedFill = Ui::Theme::tertiaryFill();
        look.padding = {6, 0, 6, 0};
        look.minimumHeight = 24;
        Ui::setButtonLook(m_order, look);
    }
    auto *menu = new QMenu(m_order);
    QAction *oldest = menu->addAction(QStringLiteral("Сначала старые"));
    QAction *newest = menu->addAction(QStringLiteral("Сначала новые"));
    connect(oldest, &QAction::triggered, this, [this] { m_model->setNewestFirst(false); });
    connect(newest, &QAction::triggered, this, [this] { m_model->setNewestFirst(true); });
    // The check mark is set each time the menu opens, so it follows the model's order even when
    // that was changed elsewhere.
    connect(menu, &QMenu::aboutToShow, this, [this, oldest, newest] {
        const QIcon check = Ui::Icons::icon(QStringLiteral("checkmark"), Ui::Theme::primaryText(), 14);
        oldest->setIcon(m_model->newestFirst() ? QIcon() : check);
        newest->setIcon(m_model->newestFirst() ? check : QIcon());
    });
    m_order->setMenu(menu);
    header->addWidget(m_order);
    col->addLayout(header);

    m_banner = new QWidget(this);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(4, 0, 4, 0);
    banner->setSpacing(6);
    banner->addWidget(new SymbolLabel(QStringLiteral("arrowshape.turn.up.left.fill"), 11, Ui::Style::brand(), m_banner));
    m_bannerText = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), m_banner);
    banner->addWidget(m_bannerText, 1);
    auto *close = new Ui::IconButton(QStringLiteral("xmark.circle.fill"), m_banner);
    close->setAccessibleName(QStringLiteral("Отменить ответ"));
    connect(close, &QAbstractButton::clicked, this, [this] { setReplyTo(std::nullopt); });
    banner->addWidget(close);
    col->addWidget(m_banner);

    auto *composer = new QHBoxLayout;
    composer->setSpacing(8);
    m_draft = new QPlainTextEdit(this);
    m_draft->setTabChangesFocus(true);
    Ui::setFieldLook(m_draft, Ui::textBoxLook());
    // From one line to five as the text grows; past five it scrolls.
    growWithText(m_draft, 5);
    composer->addWidget(m_draft, 1, Qt::AlignBottom);
    m_send = new QPushButton(this);
    m_send->setIcon(Ui::Icons::icon(QStringLiteral("paperplane.fill"), Qt::white, 16));
    m_send->setIconSize(QSize(16, 16));
    m_send->setAccessibleName(QStringLiteral("Отправить"));
    {
        Ui::ButtonLook look = Ui::filledLook(Ui::Style::brand(), Qt::white, 6);
        look.disabledFill = Ui::Theme::withAlpha(Ui::Style::brand(), 0.35);
        Ui::setButtonLook(m_send, look);
    }
    m_send->setFixedSize(36, 30);
    m_spinner = new Ui::Spinner(16, this);
    // Button and spinner share one place; renderComposer() shows exactly one of them, depending on
    // whether a send is running.
    composer->addWidget(sendButtonPlace(m_send, m_spinner, this), 0, Qt::AlignBottom);
    col->addLayout(composer);
    m_note = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), this);
    m_note->setWordWrap(true);
    m_note->setVisible(false);
    col->addWidget(m_note);
    m_unconfirmed = new Ui::UnconfirmedLine(this);
    col->addWidget(m_unconfirmed);

    m_empty = plainLabel(QStringLiteral("Комментариев пока нет. Будьте первым!"), Ui::Theme::font(Ui::TextStyle::caption),
                         Ui::Theme::secondaryText(), this);
    m_empty->setContentsMargins(0, 4, 0, 0);
    m_empty->setWordWrap(true);
    col->addWidget(m_empty);
    m_retry = new QPushButton(QStringLiteral("Повторить"), this);
    Ui::setButtonRole(m_retry, Ui::ButtonRole::plain);
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setVisible(false);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_model->reloadComments(); });
    col->addWidget(m_retry, 0, Qt::AlignLeft);
    m_list = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(18);
    col->addWidget(m_list);

    connect(m_draft, &QPlainTextEdit::textChanged, this, &CommentsSection::renderComposer);
    connect(m_send, &QPushButton::clicked, this, &CommentsSection::send);
    connect(m_model, &LessonPlayerModel::commentsChanged, this, &CommentsSection::render);
    connect(m_model, &LessonPlayerModel::sendingChanged, this, &CommentsSection::renderComposer);
    connect(m_model, &LessonPlayerModel::sendNoteChanged, this, &CommentsSection::renderComposer);
    // The listing can come before the send's own answer. m_sending tells whether a send started
    // here is still waiting; without one, the field is left as it is.
    connect(m_model, &LessonPlayerModel::commentListed, this, [this] {
        // Sent: the thread shows it, whenever its answer comes.
        if (m_sending)
            letGo();
    });
    connect(m_model, &LessonPlayerModel::commentReturned, this, [this] {
        // Only a thread in sight takes it: a screen that has gone (hidden,
        // not yet deleted) leaves it for the next.
        if (!isVisible())
            return;
        const std::optional<LessonPlayerModel::ReturnedComment> returned = m_model->takeReturnedComment();
        if (!returned)
            return;
        // Not stored: the text goes back into the field (ahead of anything
        // typed since), answering the comment it answered when that is shown.
        const QString typed = m_draft->toPlainText();
        // The text is added only when the field does not already contain it, so it is not doubled.
        // With "Hi" returned, a field holding "Hi there" stays as it is, while "Thanks" becomes
        // "Hi", a line break and "Thanks".
        if (!typed.contains(returned->text))
            m_draft->setPlainText(typed.isEmpty() ? returned->text : returned->text + QLatin1Char('\n') + typed);
        holdUnsent(true);
        // When the answered comment is not among the model's comments, the reply target is left as
        // it was.
        if (returned->parentId)
            for (const Api::LessonComment &c : m_model->comments())
                if (c.id == *returned->parentId) {
                    setReplyTo(c);
                    break;
                }
    });
    // A second handler on the same signal as renderComposer(): once the field holds unsent text,
    // each edit is passed on, so the model has the current wording and not that of the failure.
    connect(m_draft, &QPlainTextEdit::textChanged, this, [this] {
        if (m_holdsUnsent)
            holdUnsent(true);
    });
    // These two calls need every widget created above. The first sets the placeholder and hides
    // the banner, the second fills the list and sets the state of the send button.
    setReplyTo(std::nullopt);
    render();
}

// Hands the model the field's present text and the id it answers, or, with `holds` false, no text,
// which withdraws what was kept.
void CommentsSection::holdUnsent(bool holds)
{
    // The model keeps it for her next sign-in should the screen go with a
    // sign-out (see LessonPlayerModel::keepUnsent()).
    m_holdsUnsent = holds;
    m_model->keepUnsent(holds ? std::optional<QString>(m_draft->toPlainText()) : std::nullopt,
                        m_replyTo ? std::optional<QString>(m_replyTo->id) : std::nullopt);
}

// Switches between answering `comment` and writing a top-level one. A copy is kept, so the target
// stays valid when the model's list is replaced and the rows are rebuilt. Only choosing a target
// scrolls and takes the focus; clearing it moves nothing.
void CommentsSection::setReplyTo(const std::optional<Api::LessonComment> &comment)
{
    m_replyTo = comment;
    m_banner->setVisible(comment.has_value());
    if (comment)
        m_bannerText->setText(QStringLiteral("Ответ: ") + comment->authorName);
    m_draft->setPlaceholderText(comment ? QStringLiteral("Ваш ответ…") : QStringLiteral("Напишите комментарий к уроку…"));
    if (comment) {
        // "Ответить" far down the list: the banner and the field come into view.
        reveal(m_banner);
        // Revealed after the banner, so that in a view too low for both the field wins.
        reveal(m_draft);
        m_draft->setFocus(Qt::OtherFocusReason);
    }
}

// Scrolls the nearest enclosing scroll area until `w` is visible, with a vertical margin of 24.
// Outside a scroll area it does nothing.
void CommentsSection::reveal(QWidget *w)
{
    // The second run comes later, and render() may have deleted the row by then, so both the
    // target and this section are held by guarded pointers.
    QPointer<QWidget> target(w);
    QPointer<CommentsSection> self(this);
    auto show = [self, target] {
        if (!self || !target)
            return;
        // Rows just added have no final position until their layouts have run. Delivering the
        // pending layout requests first lets the scroll aim at real coordinates.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget *p = self->parentWidget(); p; p = p->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(p)) {
                area->ensureWidgetVisible(target, 0, 24);
                return;
            }
        }
    };
    show();
    QTimer::singleShot(0, this, show); // once the new rows have their places
}

// Comment ids in display order, with answers marked by two leading spaces.
QStringList CommentsSection::shownRows() const
{
    return m_shown;
}

void CommentsSection::send()
{
    // Blank text, a lesson without a thread id and a send already running are all refused here,
    // whatever the state of the button.
    if (trimmedDraft(m_draft->toPlainText()).isEmpty() || !m_model->threadId() || m_model->sending())
        return;
    // The field's text is kept untrimmed because draftAfterSend() later looks for exactly this
    // text at the start of the field.
    const QString sent = m_draft->toPlainText();
    std::optional<QString> parentId;
    if (m_replyTo)
        parentId = m_replyTo->id;
    QPointer<CommentsSection> self(this);
    // All of this is set before the send is launched, so that signals arriving while it runs find
    // it ready: commentListed reads m_sending, and render() compares its rows with
    // m_shownBeforeSend to find the new one.
    m_revealNew = true;
    m_shownBeforeSend = m_shown;
    m_sending = sent;
    // Ties the answer to its send. If send 1 was let go when its comment was listed and send 2 has
    // begun, a late answer to 1 carries the number 1, differs from m_sendNo and cannot clear the
    // text of 2.
    const quint64 sendNo = ++m_sendNo;
    Lumera::launch<bool>(this, m_model->sendComment(sent, parentId), [self, sendNo](bool ok) {
        if (!self || self->m_sendNo != sendNo || !self->m_sending)
            return; // let go already: its comment showed in the thread
        // A failed send does not touch the field. The waiting text and the wish to scroll are
        // dropped, so a later change of the thread is not taken for this comment.
        if (!ok) {
            self->m_sending.reset();
            self->m_revealNew = false;
            // One whose outcome is unknown waits in the thread, marked: its
            // text is not the composer's to keep.
            if (!self->m_model->awaitsCheck())
                self->holdUnsent(true);
            return;
        }
        self->letGo();
    }, "student lesson comment");
}

// Ends a send that went through. Resetting m_sending makes this happen once per send, because both
// callers test it first.
void CommentsSection::letGo()
{
    // Only what went is cleared: text typed meanwhile stays.
    const QString sent = m_sending.value_or(QString());
    m_sending.reset();
    m_draft->setPlainText(draftAfterSend(m_draft->toPlainText(), sent));
    setReplyTo(std::nullopt);
    // Has to come after the field is changed: setPlainText() raises textChanged, and while
    // m_holdsUnsent is still set that handler would hand the remaining text to the model again.
    holdUnsent(false);
}

// Runs on each edit, on changes of the sending state or the note, and at the end of render(), so
// it only sets properties and never touches the text.
void CommentsSection::renderComposer()
{
    const bool sending = m_model->sending();
    // The pressed button gives its place to the spinner: its keyboard goes
    // back to the field beside it. Left to Qt it would go to the next control
    // of the page (a row's "Ответить"), and the page would scroll to that.
    if (sending && m_send->hasFocus())
        m_draft->setFocus(Qt::OtherFocusReason);
    m_send->setVisible(!sending);
    m_spinner->setVisible(sending);
    m_spinner->setRunning(sending);
    // The same three conditions that send() tests; change them together, or the button would offer
    // a send that is then refused.
    m_send->setEnabled(!trimmedDraft(m_draft->toPlainText()).isEmpty() && !sending && m_model->threadId().has_value());
    const std::optional<QString> &note = m_model->sendNote();
    Ui::showWriteNote(note, m_note, m_unconfirmed);
}

// Rebuilds the whole list from the model instead of patching it, so no row outlives a change in
// order or content. m_shown is refilled alongside as the record of what is displayed.
void CommentsSection::render()
{
    const QList<Api::LessonComment> &all = m_model->comments();
    const bool newest = m_model->newestFirst();
    m_order->setText(newest ? QStringLiteral("Новые") : QStringLiteral("Старые"));
    m_order->setVisible(!all.isEmpty());
    // Her comments on their way are not the thread: a thread that did not
    // load says so beside them.
    qsizetype fetched = 0;
    for (const Api::LessonComment &c : all)
        fetched += m_model->isUnconfirmed(c.id) ? 0 : 1;
    // With two of her comments on their way and a failed load, `fetched` is 0 and the failure
    // shows above them. With five comments from an earlier load it is 5, and a failed reload shows
    // no failure here.
    const bool failed = fetched == 0 && m_model->commentsFailed();
    m_empty->setVisible(all.isEmpty() || failed);
    m_empty->setText(failed ? QStringLiteral("Комментарии не загрузились.")
                            : QStringLiteral("Комментариев пока нет. Будьте первым!"));
    m_retry->setVisible(failed);
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The widget is hidden at once because deleteLater() acts only back in the event loop.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_shown.clear();
    // Each root is followed directly by its answers. Answers to answers get the same single
    // indentation; the line naming the answered author tells them apart.
    for (const Api::LessonComment &root : rootComments(all, newest)) {
        m_listLayout->addWidget(row(root, false));
        m_shown.append(root.id);
        for (const Api::LessonComment &reply : threadReplies(all, root.id)) {
            m_listLayout->addWidget(row(reply, true));
            // The prefix marks an entry as an answer. The lookup below searches with the same two
            // spaces, and trimming an entry gives back the id.
            m_shown.append(QStringLiteral("  ") + reply.id);
        }
    }
    // Her answer on its way stays readable when the comment it answers is
    // not in the thread as read (it did not load): last, as an answer.
    for (const Api::LessonComment &c : all) {
        if (!c.parentId || !m_model->isUnconfirmed(c.id) || m_shown.contains(QStringLiteral("  ") + c.id))
            continue;
        m_listLayout->addWidget(row(c, true));
        m_shown.append(QStringLiteral("  ") + c.id);
    }
    renderComposer();
    // The flag outlasts this call: it is cleared only when a row appears that was not there before
    // the send and is no longer unconfirmed. Until then each later render() looks again.
    if (m_revealNew) {
        // The comment just sent: its row comes into view, wherever the order put it.
        for (const QString &entry : std::as_const(m_shown)) {
            if (m_shownBeforeSend.contains(entry) || m_model->isUnconfirmed(entry.trimmed()))
                continue;
            m_revealNew = false;
            // The row is found through its answer button, which unconfirmed rows lack. The
            // button's parent is the rounded box of the comment, so the whole box is scrolled into
            // view and not just the button.
            if (auto *answer = m_list->findChild<QPushButton *>(QStringLiteral("reply-") + entry.trimmed()))
                reveal(answer->parentWidget());
            break;
        }
    }
}

// Builds one comment's row as a child of m_list; render() places it and later disposes of it.
// `isReply` only adds the indentation, while the line naming the answered author depends on the
// model.
QWidget *CommentsSection::row(const Api::LessonComment &comment, bool isReply)
{
    auto *outer = new QWidget(m_list);
    auto *outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->setSpacing(0);
    if (isReply)
        outerLayout->addWidget(new ReplyIndent(outer));
    auto *box = new RoundedBox(10, Ui::Theme::surface(), QColor(), outer);
    outerLayout->addWidget(box, 1);
    auto *rowLayout = new QHBoxLayout(box);
    rowLayout->setContentsMargins(10, 10, 10, 10);
    rowLayout->setSpacing(10);
    // Decides both the colours of the disc and the "куратор" label, so the two agree.
    const bool curator = isCurator(comment.authorRole);
    rowLayout->addWidget(new InitialsDisc(comment.authorName, curator, box), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Name, role and time on one line while they fit; in a narrow column the time goes under them.
    auto *headBox = new QWidget(box);
    auto *head = new Ui::FlowLayout(headBox, 6, 2);
    head->setContentsMargins(0, 0, 0, 0);
    // A long name gives way first: it shortens with "…" so the row fits a narrow column.
    auto *name = new Ui::ElidedLabel(comment.authorName, headBox);
    name->setFont(Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold));
    QPalette namePalette = name->palette();
    namePalette.setColor(QPalette::WindowText, Ui::Theme::primaryText());
    name->setPalette(namePalette);
    name->setToolTip(comment.authorName);
    head->addWidget(name);
    if (curator)
        head->addWidget(plainLabel(QStringLiteral("куратор"), Ui::Theme::font(Ui::TextStyle::caption2), Ui::Style::brand(), headBox));
    head->addWidget(plainLabel(Lumera::formatDate(comment.createdAt,
                                                  {Lumera::DateField::day, Lumera::DateField::monthShort,
                                                   Lumera::DateField::hour, Lumera::DateField::minute},
                                                  QTimeZone::systemTimeZone()),
                               Ui::Theme::font(Ui::TextStyle::caption2), Ui::Theme::tertiaryText(), headBox));
    texts->addWidget(headBox);
    if (const std::optional<QString> parent = m_model->answeredName(comment)) {
        auto *answered = new Ui::ElidedLabel(QStringLiteral("↩ в ответ ") + *parent, box);
        answered->setFont(Ui::Theme::font(Ui::TextStyle::caption2));
        QPalette answeredPalette = answered->palette();
        answeredPalette.setColor(QPalette::WindowText, Ui::Theme::withAlpha(Ui::Style::brand(), 0.8));
        answered->setPalette(answeredPalette);
        texts->addWidget(answered);
    }
    texts->addWidget(new WrappedText(comment.body, Ui::Theme::font(Ui::TextStyle::callout), Ui::Theme::primaryText(), 0,
                                     true, box));
    if (m_model->isUnconfirmed(comment.id)) {
        // Hers, neither sent nor failed: the service is being asked. It has
        // no id of its own yet, so it cannot be answered.
        auto *mark = new QLabel(headBox);
        mark->setObjectName(QStringLiteral("unconfirmed"));
        // Drawn for the screen's pixel ratio so that the mark stays sharp on high-density
        // displays.
        mark->setPixmap(Ui::Icons::pixmap(QStringLiteral("arrow.clockwise"), Ui::Theme::secondaryText(), 13,
                                          devicePixelRatioF()));
        mark->setToolTip(Api::kUnconfirmedText);
        head->addWidget(mark);
        rowLayout->addLayout(texts, 1);
        return outer;
    }
    auto *answer = new QPushButton(QStringLiteral("Ответить"), box);
    answer->setFont(Ui::Theme::font(Ui::TextStyle::caption2));
    answer->setCursor(Qt::PointingHandCursor);
    Ui::setButtonLook(answer, Ui::flatTextLook(Ui::Style::brand()));
    // render() looks the button up by this name to scroll to a new comment, so the prefix must be
    // the same in both places.
    answer->setObjectName(QStringLiteral("reply-") + comment.id);
    // The button holds its own copy: `comment` refers to an element of a list that may be gone by
    // the time of the click.
    const Api::LessonComment target = comment;
    connect(answer, &QPushButton::clicked, this, [this, target] { setReplyTo(target); });
    texts->addWidget(answer, 0, Qt::AlignLeft);
    rowLayout->addLayout(texts, 1);
    return outer;
}

} // namespace Student
