/*
 * Shows the session's comments as a filtered, sorted list beside the conversation of the selected
 * one, and passes replies and read marks to the session. A change of filter, day or selection, or
 * a session signal that alters what is shown, ends in refresh(), which remakes the labels, chips,
 * list and thread from the session's items. The selection is kept as a comment id, not a row, so
 * it outlasts a rebuild of the list. Drafts are stored by that same id, and send() must check that
 * the view still exists once its coroutine resumes.
 */
#include "comments/CommentsInboxView.h"

#include "base/Launch.h"
#include "comments/CommentRowDelegate.h"
#include "comments/CommentThreadPane.h"
#include "shell/Session.h"
#include "ui/Buttons.h"
#include "ui/CardParts.h"
#include "ui/NarrowLayout.h"
#include "ui/SectionBar.h"
#include "ui/SegmentedControl.h"
#include "ui/ShownUpdates.h"
#include "ui/SmallParts.h"
#include "ui/Style.h"
#include "ui/Looks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <algorithm>
#include <tuple>

namespace Comments {

namespace {

// Every member of a comment and its replies, to tell a reload that brought
// the same comments.
auto members(const Api::ECReply &r)
{
    // std::tie holds references into the reply, so the result may only be used while the reply
    // lives. A field left out here would make a reload that changes only that field look
    // unchanged, and sessionChanged() would not redraw.
    return std::tie(r.id, r.authorName, r.authorRole, r.body, r.createdAt, r.depth);
}

auto members(const Api::ECComment &c)
{
    // The replies are not in this tuple; sameComments() compares them one by one.
    return std::tie(c.id, c.threadId, c.body, c.createdAt, c.readByTeacher, c.hasUnreadReplies, c.hasReply, c.studentId,
                    c.studentName, c.lessonTitle, c.courseTitle, c.dayNum, c.triageScore, c.triageFlags);
}

bool sameComments(const QList<Api::ECComment> &a, const QList<Api::ECComment> &b)
{
    // Order counts: the same comments in another order are a change. The four-iterator form of
    // std::equal also compares lengths, so two comments against the same two plus a third give
    // false instead of reading past the shorter list.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Api::ECComment &x, const Api::ECComment &y) {
        return members(x) == members(y)
            && std::equal(x.replies.begin(), x.replies.end(), y.replies.begin(), y.replies.end(),
                          [](const Api::ECReply &r, const Api::ECReply &q) { return members(r) == members(q); });
    });
}

} // namespace

// Builds both panes and their connections, then calls refresh() once so that the page has content
// before any session signal. The callback given to m_updates is the same refresh(), used for
// changes held back while the page was hidden.
CommentsInboxView::CommentsInboxView(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_updates(new Ui::ShownUpdates(this, [this] { refresh(); }))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    m_split = split;
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    auto *listPane = new QWidget(split);
    // This 320 and the thread's 380 come back in the stackBelowWidth() call further down, so
    // change them together.
    listPane->setMinimumWidth(320);
    listPane->setMaximumWidth(520);
    auto *ll = new QVBoxLayout(listPane);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);

    auto *header = new QWidget(listPane);
    auto *hl = new QVBoxLayout(header);
    hl->setContentsMargins(10, 10, 10, 10);
    hl->setSpacing(6);
    m_segments = new Ui::SegmentedControl(header);
    // The segment index picks the filter from kFilters, while refresh() selects a segment by
    // int(m_filter). The order of kFilters must therefore match the values of Filter.
    connect(m_segments, &Ui::SegmentedControl::currentChanged, this, [this](int i) {
        if (i >= 0 && i < 3)
            setFilter(kFilters[i]);
    });
    hl->addWidget(m_segments);

    auto *chipScroll = new QScrollArea(header);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    m_chips = new QWidget(chipScroll);
    m_chipLayout = new QHBoxLayout(m_chips);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(4);
    chipScroll->setWidget(m_chips);
    chipScroll->setFixedHeight(30);
    hl->addWidget(chipScroll);
    // From here on m_chips is the scroll area, so hiding it takes the whole 30-pixel strip away.
    // The inner widget is still reached through m_chipLayout.
    m_chips = chipScroll;

    auto *hint = new QHBoxLayout();
    hint->setSpacing(6);
    QFont hintFont = header->font();
    hintFont.setPixelSize(10);
    m_smart = new QWidget(header);
    m_smart->setObjectName(QStringLiteral("smartOrder"));
    auto *smart = new QHBoxLayout(m_smart);
    smart->setContentsMargins(0, 0, 0, 0);
    smart->setSpacing(3);
    smart->addWidget(Ui::symbolLabel(QStringLiteral("sparkles"), 11, Ui::Style::brand(), m_smart));
    auto *smartText = new QLabel(QStringLiteral("умный порядок"), m_smart);
    Ui::setTextColor(smartText, Ui::Style::brand());
    smartText->setFont(hintFont);
    smart->addWidget(smartText);
    hint->addWidget(m_smart);
    hint->addStretch();
    auto *keys = new QLabel(QStringLiteral("j/k — по списку · e — разобрано"), header);
    Ui::setTextColor(keys, QColor(0x9a, 0x9a, 0xa0));
    keys->setFont(hintFont);
    hint->addWidget(keys);
    auto *reload = new Ui::IconButton(QStringLiteral("arrow.clockwise"), header);
    reload->setObjectName(QStringLiteral("reloadButton"));
    reload->setToolTip(QStringLiteral("Обновить"));
    reload->setAccessibleName(QStringLiteral("Обновить"));
    connect(reload, &QAbstractButton::clicked, this,
            [this] { Lumera::launch(m_session.loadECComments(), "comments: reload"); });
    hint->addWidget(reload);
    hl->addLayout(hint);
    ll->addWidget(header);
    ll->addWidget(Ui::makeDivider(listPane));

    // The pages are addressed by number elsewhere: 0 is the spinner, 1 the list, 2 the empty page.
    // Keep the order in which they are added.
    m_content = new QStackedWidget(listPane);
    m_content->addWidget(Ui::spinnerPage(m_content));

    m_list = new QListWidget(m_content);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    // The delegate finds its comment by row number, so list rows and m_rows must keep the same
    // order. The list is not cleared when another page shows, so it can hold more rows than
    // m_rows; the range check gives null for those.
    m_list->setItemDelegate(new CommentRowDelegate(
        [this](int row) { return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr; }, m_list));
    m_list->installEventFilter(this);
    // A row chosen by the user becomes an id here. setSelectedId() rebuilds the list in turn, but
    // refresh() blocks the list's signals meanwhile, so this does not run again.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_rows.size())
            setSelectedId(m_rows[row].id);
    });
    m_content->addWidget(m_list);

    auto *empty = new QWidget(m_content);
    auto *eml = new QVBoxLayout(empty);
    QLabel *check = Ui::symbolLabel(QStringLiteral("checkmark.circle"), 28, QColor(0x34, 0xa8, 0x53), empty);
    m_emptyText = new QLabel(empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setForegroundRole(QPalette::Mid);
    eml->addStretch();
    eml->addWidget(check, 0, Qt::AlignHCenter);
    eml->addWidget(m_emptyText);
    eml->addStretch();
    // Without a focus policy the empty page could not take keyboard focus, and the event filter
    // would see no keys from it.
    empty->setFocusPolicy(Qt::StrongFocus);
    empty->installEventFilter(this);
    m_content->addWidget(empty);
    ll->addWidget(m_content, 1);
    // Focus given to the section (the palette opening it) goes where its keys
    // work: the list, or the empty page that takes them while it shows.
    connect(m_content, &QStackedWidget::currentChanged, this, [this](int page) {
        setFocusProxy(page == 2 ? m_content->widget(2) : m_list);
    });
    setFocusProxy(m_list);

    m_thread = new CommentThreadPane(split);
    m_thread->setMinimumWidth(380);
    // The list above the thread once the two no longer fit side by side,
    // each tall enough to read; the section then scrolls between them.
    Ui::stackBelowWidth(split, 320 + 380 + split->handleWidth(), 320);
    // Text typed with no comment selected is not stored, as there is no id to keep it under.
    connect(m_thread, &CommentThreadPane::draftEdited, this, [this](const QString &text) {
        if (m_selectedId)
            m_drafts.insert(*m_selectedId, text);
    });
    connect(m_thread, &CommentThreadPane::sendRequested, this,
            [this] { Lumera::launch(send(), "comments: reply"); });
    connect(m_thread, &CommentThreadPane::readToggled, this, [this](const QString &id, bool read) {
        Lumera::launch(m_session.ecMarkRead(id, read), "comments: read toggle");
    });

    split->addWidget(listPane);
    split->addWidget(m_thread);
    // Extra width goes to the thread; the list pane stays between its limits of 320 and 520.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({380, 900});

    // Every live event of the inbox reloads the comments: a reload that
    // brings the same ones, and the busy flag while comments are listed,
    // change nothing here.
    connect(&m_session, &Session::ecItemsChanged, this, &CommentsInboxView::sessionChanged);
    connect(&m_session, &Session::ecTriageEnabledChanged, this, &CommentsInboxView::sessionChanged);
    connect(&m_session, &Session::ecLoadingChanged, this, &CommentsInboxView::sessionChanged);
    refresh();
}

// Loads the comments on the first show only, and only if the session has none yet. Later shows
// return at m_started.
void CommentsInboxView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    if (m_session.ecItems().isEmpty())
        Lumera::launch(m_session.loadECComments(), "comments: first load");
}

void CommentsInboxView::setFilter(Filter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    refresh();
}

void CommentsInboxView::setDayFilter(const std::optional<int64_t> &day)
{
    if (m_dayFilter == day)
        return;
    m_dayFilter = day;
    refresh();
}

// Returning early on an equal id matters beyond speed: refresh() rebuilds the list, so choosing
// the comment already open must not start that again.
void CommentsInboxView::setSelectedId(const std::optional<QString> &id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    refresh();
}

QList<Api::ECComment> CommentsInboxView::filtered() const
{
    return Comments::filtered(m_session.ecItems(), m_filter, m_dayFilter, m_session.ecTriageEnabled());
}

// Searches the filtered list first and then all the session's items, so an open comment stays open
// after it stops matching the filter.
std::optional<Api::ECComment> CommentsInboxView::selected() const
{
    return Comments::selected(filtered(), m_session.ecItems(), m_selectedId);
}

void CommentsInboxView::moveSelection(int step)
{
    if (const auto id = Comments::moveSelection(filtered(), m_selectedId, step))
        setSelectedId(id);
}

void CommentsInboxView::markDoneAndAdvance()
{
    const auto current = selected();
    if (!current)
        return;
    // The neighbour is looked up before the mark is sent, because a comment marked read can drop
    // out of the current filter, and its place in the list would be lost with it.
    const auto next = nextAfterDone(filtered(), current->id);
    Lumera::launch(m_session.ecMarkRead(current->id, true), "comments: mark done");
    if (next)
        setSelectedId(next);
}

// Sends the draft of the selected comment. One reply is under way at a time for the whole view,
// whichever comment it belongs to. On failure the draft stays as it is and the error goes to the
// session.
QCoro::Task<void> CommentsInboxView::send()
{
    const auto comment = selected();
    if (!comment)
        co_return;
    // The untrimmed draft is kept beside the trimmed text, because draftAfterSent() must compare
    // it with what the composer holds after the wait.
    const QString sentDraft = m_drafts.value(comment->id);
    const QString text = replyText(sentDraft);
    if (text.isEmpty() || m_sending)
        co_return;
    m_sending = true;
    m_thread->setSending(true);
    // The view may be destroyed while the reply is on its way. What is needed after the wait is
    // therefore held in locals, and no member is touched until self has been checked.
    QPointer<CommentsInboxView> self(this);
    Session *session = &m_session;
    const QString id = comment->id;
    std::optional<QString> failure;
    try {
        co_await session->ecReply(comment->threadId, id, text);
    } catch (const std::exception &e) {
        const QString own = Lumera::failureText(e);
        failure = own.isEmpty() ? QStringLiteral("Не удалось отправить") : own;
    }
    if (!self)
        co_return;
    if (failure) {
        session->setError(failure);
    } else {
        // The user may have typed on during the wait, or moved to another comment. The draft is
        // read again by the id that was sent, and just the part not yet sent is kept.
        const QString rest = draftAfterSent(sentDraft, m_drafts.value(id));
        if (rest.isEmpty())
            m_drafts.remove(id);
        else
            m_drafts.insert(id, rest);
    }
    // Cleared before refreshThread(), which hands m_sending on to the pane.
    m_sending = false;
    m_thread->setSending(false);
    refreshThread();
    // The reply stands at the end of its conversation.
    if (!failure && selected() && selected()->id == id)
        m_thread->scrollToEnd();
}

bool CommentsInboxView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_list || watched == m_content->widget(2))) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts with Ctrl, Alt or Meta are left to others. Shift is not in the mask, but
        // Shift+J types "J", which matches none of the letters below.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return QWidget::eventFilter(watched, event);
        // On the empty page the walking keys are taken and do nothing: the
        // selected comment may still be open although no row shows it.
        if (watched != m_list) {
            const QString text = key->text();
            return text == QLatin1String("j") || text == QLatin1String("k") || text == QLatin1String("e");
        }
        // Returning true keeps the letter from the list widget, which would otherwise use it for
        // its own search by typing.
        if (key->text() == QLatin1String("j")) {
            moveSelection(1);
            return true;
        }
        if (key->text() == QLatin1String("k")) {
            moveSelection(-1);
            return true;
        }
        if (key->text() == QLatin1String("e")) {
            markDoneAndAdvance();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommentsInboxView::rebuildChips()
{
    while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The days come from all the session's comments, not from the filtered rows, so chips do not
    // vanish when the status filter is narrowed.
    const QList<int64_t> dayList = days(m_session.ecItems());
    m_chips->setVisible(!dayList.isEmpty());
    if (dayList.isEmpty())
        return;
    auto add = [this](const std::optional<int64_t> &day, const QString &text) {
        auto *chip = new Ui::CapsuleChip(text);
        chip->setCheckable(true);
        chip->setChecked(m_dayFilter == day);
        // The day is captured by value, since the parameter refers to a temporary that is gone by
        // the time of a click.
        connect(chip, &QAbstractButton::clicked, this, [this, day] { setDayFilter(day); });
        m_chipLayout->addWidget(chip);
    };
    add(std::nullopt, QStringLiteral("Все"));
    // Day 0 stands for comments without a day number, as admitsDay() reads it.
    add(0, QStringLiteral("Пред-е"));
    for (int64_t d : dayList)
        add(d, QString::number(d) + QStringLiteral("Д"));
    m_chipLayout->addStretch();
}

// The spinner is for a first load with nothing to show. With comments already listed, a reload
// leaves them in place.
bool CommentsInboxView::spinnerWanted() const
{
    return m_session.ecLoading() && m_session.ecItems().isEmpty();
}

void CommentsInboxView::sessionChanged()
{
    // While hidden, nothing is rebuilt and the copy in m_madeFrom is released; the refresh() that
    // follows when the page shows fills it again.
    if (m_updates->holdIfHidden()) {
        m_madeFrom = {}; // the session holds the comments meanwhile
        return;
    }
    // The two flags are compared first because they are cheap; the full comparison of comments and
    // replies runs only if both are unchanged.
    if (m_session.ecTriageEnabled() == m_madeWithTriage && spinnerWanted() == m_madeWithSpinner
        && sameComments(m_session.ecItems(), m_madeFrom)) {
        m_madeFrom = m_session.ecItems(); // the same comments, held once
        return;
    }
    refresh();
}

// Remakes the whole page from the session and records what it was made from, which
// sessionChanged() compares with later.
void CommentsInboxView::refresh()
{
    const QList<Api::ECComment> &items = m_session.ecItems();
    m_madeFrom = items;
    m_madeWithTriage = m_session.ecTriageEnabled();
    m_madeWithSpinner = spinnerWanted();
    // Must come before the chips and the rows, as both read m_dayFilter.
    m_dayFilter = dayFilterAfterChange(m_dayFilter, items);

    QStringList titles;
    for (Filter f : kFilters)
        titles << labelWithCount(f, items);
    {
        // Setting the segments can move the current index; without the blocker that would reach
        // setFilter() and run refresh() inside itself.
        const QSignalBlocker block(m_segments);
        m_segments->setSegments(titles);
        m_segments->setCurrentIndex(int(m_filter));
    }
    rebuildChips();
    m_smart->setVisible(m_session.ecTriageEnabled());

    // Set before the list is filled, because the delegate looks its comments up here.
    m_rows = filtered();
    if (m_madeWithSpinner) {
        m_content->setCurrentIndex(0);
    } else if (!m_rows.isEmpty()) {
        const QSignalBlocker block(m_list);
        // Read before the page is switched, since a widget loses focus when it is hidden. Focus
        // then moves to the page that replaces it, so j, k and e go on working.
        const bool hadFocus = m_list->hasFocus() || m_content->widget(2)->hasFocus();
        m_list->clear();
        int current = -1;
        for (int i = 0; i < m_rows.size(); ++i) {
            auto *item = new QListWidgetItem(m_rows[i].studentName, m_list);
            item->setData(Qt::UserRole, m_rows[i].id);
            // If an id occurs twice, the first row with it becomes current.
            if (m_selectedId && m_rows[i].id == *m_selectedId && current < 0)
                current = i;
        }
        m_list->setCurrentRow(current);
        if (current < 0) {
            m_list->clearSelection();
            // No row is current by choice: keyboard focus arriving later (the
            // palette opening the section) makes none current either.
            m_list->setCurrentIndex(QModelIndex());
        }
        m_content->setCurrentIndex(1);
        if (hadFocus)
            m_list->setFocus();
    } else {
        const bool hadFocus = m_list->hasFocus();
        m_emptyText->setText(m_filter == Filter::all ? QStringLiteral("Комментариев нет")
                                                     : QStringLiteral("Всё разобрано"));
        m_content->setCurrentIndex(2);
        if (hadFocus)
            m_content->widget(2)->setFocus();
    }
    refreshThread();
}

// The comment is set before its draft, since the draft belongs to the comment shown. With none
// selected the composer is emptied.
void CommentsInboxView::refreshThread()
{
    const auto shown = selected();
    m_thread->setComment(shown);
    m_thread->setDraft(shown ? m_drafts.value(shown->id) : QString());
    m_thread->setSending(m_sending);
    syncThreadShown();
}

void CommentsInboxView::syncThreadShown()
{
    m_thread->setVisible(m_split->orientation() == Qt::Horizontal || selected().has_value());
}

// A new width can turn the splitter between side by side and stacked, and the thread's visibility
// depends on which it is.
void CommentsInboxView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncThreadShown();
}

} // namespace Comments
