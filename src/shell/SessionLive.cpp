// Session: the refresh loop and the inbox event stream, the inbox dialogs and
// lesson comments, the new-item notifications and the launcher badge.
#include "shell/Session.h"

#include "api/Crm.h"
#include "api/Inbox.h"
#include "api/LessonChats.h"
#include "api/WriteCheck.h"
#include "base/Clock.h"
#include "platform/LauncherBadge.h"
#include "shell/CacheWriter.h"
#include "base/Background.h"
#include "base/Launch.h"
#include "base/ReleaseLater.h"
#include "shell/NotifSettings.h"
#include "shell/Notifier.h"
#include "shell/RefreshSchedule.h"
#include "shell/SessionCall.h"

#include <QCoroFuture>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <QJsonObject>
#include <QPointer>
#include <coroutine>
#include <memory>

// --- Refresh loop and event stream -------------------------------------------

namespace {

// A pause that also ends when its context object is destroyed: the timer is
// the context's child, so the coroutine resumes (and can see its context is
// gone) instead of sleeping forever in a frame nobody frees.
class ContextSleep {
public:
    ContextSleep(QObject *context, int ms) : m_context(context), m_ms(ms) {}

    bool await_ready() const noexcept { return !m_context; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto *timer = new QTimer(m_context.data());
        timer->setSingleShot(true);
        auto resumed = std::make_shared<bool>(false);
        const auto resume = [waiting, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            waiting.resume();
        };
        QObject::connect(timer, &QTimer::timeout, timer, [timer, resume] {
            timer->deleteLater();
            resume();
        });
        QObject::connect(timer, &QObject::destroyed, resume);
        timer->start(m_ms);
    }
    void await_resume() const noexcept {}

private:
    QPointer<QObject> m_context;
    int m_ms;
};

} // namespace

void Session::startAutoRefresh()
{
    if (m_pollTask)
        m_pollTask->cancel();
    const TaskHandle handle;
    m_pollTask = handle;
    Lumera::launch(pollLoop(handle), "refresh loop");

    if (!m_token)
        return;
    QPointer<Session> self(this);
    // The stream calls back from inside its reader: the work runs on its own
    // turn of the event loop, so the reader is never re-entered.
    m_inboxSSE->start(
        *m_token,
        [self](std::optional<QString>, std::optional<QString>) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self, [self] {
                    if (self)
                        self->onInboxEvent();
                },
                Qt::QueuedConnection);
        },
        [self](bool connected) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self, [self, connected] {
                    if (self)
                        self->setSseConnected(connected);
                },
                Qt::QueuedConnection);
        });
}

QCoro::Task<void> Session::pollLoop(TaskHandle handle)
{
    QPointer<Session> self(this);
    qint64 tick = 0;
    while (!handle.cancelled()) {
        co_await ContextSleep(this, m_refreshIntervalMs);
        // A loop stopped during its sleep, or whose session is gone, ends here.
        if (!self || handle.cancelled())
            co_return;
        ++tick;
        co_await refreshLight(tick);
        if (!self)
            co_return;
    }
}

QCoro::Task<void> Session::refreshLight(qint64 tick)
{
    if (!m_token)
        co_return;
    QPointer<Session> self(this);
    const quint64 account = m_account;

    // Counts as an update only when at least one of its lists arrived.
    bool anyArrived = false;
    auto messengers = checkMessengersArrived();
    anyArrived = co_await std::move(messengers);
    if (!self)
        co_return;
    auto comments = loadECCommentsArrived();
    if (co_await std::move(comments))
        anyArrived = true;
    if (!self)
        co_return;

    const TickPlan plan = tickPlan(tick, m_period);
    if (plan.stats) {
        auto stats = loadStatsArrived();
        if (co_await std::move(stats))
            anyArrived = true;
        if (!self)
            co_return;
        auto payments = reloadPaymentsEnding(true);
        if (co_await std::move(payments) == LoadEnd::succeeded)
            anyArrived = true;
        if (!self)
            co_return;
        updateDockBadge();
    }
    if (plan.lists) {
        // Once signed out the step sends nothing more.
        if (m_token && sameAccount(account)) {
            const QString token = *m_token;
            const QString query = m_clientQuery;
            const quint64 generation = m_clientsGeneration;
            try {
                QList<Models::AdminClient> list = co_await Api::clients(token, query, std::nullopt);
                if (!self)
                    co_return;
                anyArrived = true;
                // Only the full list replaces the clients, and only while no
                // newer list request started and the search is still empty.
                if (sameAccount(account) && generation == m_clientsGeneration && query.isEmpty()
                    && m_clientQuery.isEmpty()) {
                    setClients(std::move(list));
                    emit clientsSearched(query);
                    m_cacheWriter->schedule(QStringLiteral("clients"), m_clients);
                }
            } catch (...) {
                if (!self)
                    co_return;
            }
            if (sameAccount(account)) {
                auto unpaid = fetchUnpaid(token, UnpaidFailure::quietAnswerClearsError);
                if (co_await std::move(unpaid))
                    anyArrived = true;
                if (!self)
                    co_return;
            }
        }
        notifyNew();
    }
    if (sameAccount(account))
        updateEnded(anyArrived);
}

void Session::onInboxEvent()
{
    setInboxTick(m_inboxTick + 1);
    // A burst of events is served by the reload running now and one after it.
    if (m_inboxReloadRunning) {
        m_inboxReloadWanted = true;
        return;
    }
    Lumera::launch(reloadAfterInboxEvent(), "reloading after an inbox event");
}

QCoro::Task<void> Session::reloadAfterInboxEvent()
{
    QPointer<Session> self(this);
    m_inboxReloadRunning = true;
    do {
        m_inboxReloadWanted = false;
        co_await loadThreads();
        if (!self)
            co_return;
        co_await loadECComments();
        if (!self)
            co_return;
    } while (m_inboxReloadWanted && m_token);
    m_inboxReloadRunning = false;
    m_inboxReloadWanted = false;
}

// --- Inbox dialogs -----------------------------------------------------------

namespace {
constexpr qsizetype kOffThreadCountRows = 2000;
}

QCoro::Task<void> Session::loadThreads()
{
    if (!m_token)
        co_return;
    const SessionCall call(this);
    const bool showHidden = m_showHidden;
    const quint64 generation = ++m_threadsGeneration;
    setLoading(true);
    try {
        QList<Models::AdminChatThread> list = co_await Api::inbox(*m_token, showHidden, m_recordPool);
        // The badge's count of a long list is made on a worker (a walk over
        // every record), the short one here.
        int unread = -1;
        if (list.size() >= kOffThreadCountRows) {
            QFuture<int> counting = Lumera::runInBackground([list] { return NewItems::unreadDialogs(list); });
            unread = co_await std::move(counting);
        }
        if (!call.goesOn([this] { setLoading(false); }))
            co_return;
        if (generation != m_threadsGeneration)
            co_return; // a newer load publishes
        // The list replaced is freed off the GUI thread.
        QList<Models::AdminChatThread> previous = m_threads;
        setThreads(std::move(list));
        if (unread >= 0) {
            m_unreadDialogs = unread;
            m_unreadCountedFor = m_threadsSet;
        }
        Lumera::releaseLater(std::move(previous));
        setError(std::nullopt);
        // The cache holds the ordinary list: not one asked with the hidden
        // dialogs, also when they were switched off meanwhile.
        if (!showHidden && !m_showHidden)
            m_cacheWriter->schedule(QStringLiteral("threads"), m_threads);
    } catch (const std::exception &failure) {
        if (!call.goesOn([this] { setLoading(false); }))
            co_return;
        if (generation != m_threadsGeneration)
            co_return;
        record(failure);
    }
    setLoading(false);
    updateDockBadge();
}

QCoro::Task<void> Session::hideThread(QString threadId)
{
    return changeThreadHidden(std::move(threadId), true);
}

QCoro::Task<void> Session::unhideThread(QString threadId)
{
    return changeThreadHidden(std::move(threadId), false);
}

QCoro::Task<void> Session::changeThreadHidden(QString threadId, bool hide)
{
    if (!m_token)
        co_return;
    const SessionCall call(this);
    const QString token = *m_token;
    // An answer that never came is checked by reading the ordinary list: a
    // hidden dialog is not in it, an unhidden one is.
    auto writing = checkedWrite(hide ? Api::hideThread(threadId, token) : Api::unhideThread(threadId, token),
                                [threadId, hide, token] { return threadHiddenIs(threadId, hide, token); });
    const Api::WriteResult result = co_await std::move(writing);
    if (!call.holds() || !result.sent)
        co_return;
    // Either way the dialog leaves the list shown now.
    QList<Models::AdminChatThread> threads = m_threads;
    threads.removeIf([&](const Models::AdminChatThread &t) { return t.id == threadId; });
    setThreads(std::move(threads));
    if (hide && m_selectedThreadId == threadId)
        setSelectedThreadId(std::nullopt);
}

QCoro::Task<Api::WriteResult> Session::checkedWrite(QCoro::Task<void> write,
                                                    std::function<QCoro::Task<bool>()> verify)
{
    QPointer<Session> self(this);
    const SessionCall call(this);
    const quint64 account = m_account;
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(this, std::move(write), std::move(verify), [self, account] {
        if (self && self->sameAccount(account))
            self->setError(Api::kUnconfirmedText);
    });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!call.holds())
        co_return result;
    if (m_error == Api::kUnconfirmedText)
        setError(std::nullopt);
    if (!result.sent)
        record(result.error);
    // The sign-in refused, whatever the failure's words: the session ends.
    if (!result.sent && result.signedOut && isSignedIn())
        logout();
    co_return result;
}

QCoro::Task<bool> Session::threadHiddenIs(QString threadId, bool hidden, QString token)
{
    std::optional<QList<Models::AdminChatThread>> list;
    try {
        list = co_await Api::inbox(token, false, nullptr);
    } catch (...) {
        Api::checkUnanswered();
    }
    const bool listed = std::any_of(list->cbegin(), list->cend(),
                                    [&](const Models::AdminChatThread &t) { return t.id == threadId; });
    co_return listed != hidden;
}

void Session::markThreadRead(const QString &threadId)
{
    if (!m_token)
        return;
    Lumera::launch(markReadAndReload(threadId, *m_token), "marking a dialog read");
}

QCoro::Task<void> Session::markReadAndReload(QString threadId, QString token)
{
    QPointer<Session> self(this);
    try {
        co_await Api::markRead(threadId, token);
    } catch (...) {
    }
    if (!self)
        co_return;
    co_await loadThreads();
}

// --- Lesson comments -----------------------------------------------------------

QCoro::Task<void> Session::loadECComments()
{
    auto loading = loadECCommentsArrived();
    co_await std::move(loading);
}

QCoro::Task<bool> Session::loadECCommentsArrived()
{
    if (!m_token || !isStaff())
        co_return false;
    const SessionCall call(this);
    const quint64 generation = ++m_ecGeneration;
    setEcLoading(m_ecItems.isEmpty());
    try {
        Api::ECComments answer = co_await Api::ecComments(*m_token);
        if (!call.goesOn([this] { setEcLoading(false); }))
            co_return false;
        if (generation != m_ecGeneration)
            co_return true; // a newer load publishes
        setEcItems(std::move(answer.items));
        setEcTriageEnabled(answer.triageEnabled);
        notifyNewComments();
        updateDockBadge();
        setEcLoading(false);
        co_return true;
    } catch (...) {
        if (!call.self)
            co_return false;
        if (generation == m_ecGeneration || !call.holds())
            setEcLoading(false);
    }
    co_return false;
}

QCoro::Task<bool> Session::commentReadIs(QPointer<Session> self, QString commentId, bool read)
{
    if (!self)
        co_return false;
    auto loading = self->loadECCommentsArrived();
    const bool arrived = co_await std::move(loading);
    if (!self)
        co_return false;
    if (!arrived)
        Api::checkUnanswered();
    // A comment no longer listed has nothing to put back.
    const auto it = std::find_if(self->m_ecItems.cbegin(), self->m_ecItems.cend(),
                                 [&](const Api::ECComment &c) { return c.id == commentId; });
    co_return it == self->m_ecItems.cend() || it->readByTeacher == read;
}

QCoro::Task<void> Session::ecMarkRead(QString commentId, bool read)
{
    if (!m_token)
        co_return;
    const SessionCall call(this);
    const QString token = *m_token;
    // Shown at once; put back as it was when the service refuses, so the
    // list never claims a state the service does not hold.
    std::optional<std::pair<bool, bool>> before;
    QList<Api::ECComment> items = m_ecItems;
    for (Api::ECComment &c : items) {
        if (c.id != commentId)
            continue;
        before = std::make_pair(c.readByTeacher, c.hasUnreadReplies);
        c.readByTeacher = read;
        if (read)
            c.hasUnreadReplies = false;
        setEcItems(std::move(items));
        break;
    }
    updateDockBadge();
    // An answer that never came is checked by reading the comments again,
    // which then show the state the service holds.
    QPointer<Session> self(this);
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(this, Api::ecMarkRead(commentId, read, token),
                                        [self, commentId, read] { return commentReadIs(self, commentId, read); });
    const Api::WriteResult result = co_await std::move(confirming);
    if (result.sent || result.checked || !before || !call.holds())
        co_return;
    QList<Api::ECComment> now = m_ecItems;
    for (Api::ECComment &c : now) {
        if (c.id != commentId)
            continue;
        // Only our own change is undone; a newer state stays.
        if (c.readByTeacher == read && (!read || !c.hasUnreadReplies)) {
            c.readByTeacher = before->first;
            c.hasUnreadReplies = read ? before->second : c.hasUnreadReplies;
            setEcItems(std::move(now));
        }
        break;
    }
    updateDockBadge();
}

QCoro::Task<bool> Session::findReply(Api::WriteCopy copy, QString threadId, QString parentId, QString text,
                                     QString token, QDateTime startedAt)
{
    // The thread's newest comments hold the reply: same parent, same text,
    // no older than the send, and no other reply's copy.
    const auto comments = co_await Api::threadCommentsChecked(threadId, token, true);
    if (!comments)
        Api::checkUnanswered();
    QList<QString> copies;
    // Newest first: the oldest copy is listed last.
    for (auto it = comments->crbegin(); it != comments->crend(); ++it)
        if (it->parentId == parentId && Api::matchesRecentText(text, startedAt, it->body, it->createdAt))
            copies.append(it->id);
    co_return copy.find(copies);
}

QCoro::Task<void> Session::ecReply(QString threadId, QString parentId, QString text)
{
    if (!m_token)
        throw Api::ApiError(QStringLiteral("Нет токена"));
    QPointer<Session> self(this);
    const quint64 account = m_account;
    const QString token = *m_token;
    const QString path = QStringLiteral("/api/threads/") + Api::segment(threadId) + QStringLiteral("/comments");
    QJsonObject body;
    body.insert(QStringLiteral("text"), text);
    body.insert(QStringLiteral("parentId"), parentId);
    // The replies under that comment shown now are never this one's copy.
    QSet<QString> known;
    for (const Api::ECComment &c : std::as_const(m_ecItems))
        if (c.id == parentId)
            for (const Api::ECReply &r : c.replies)
                known.insert(r.id);
    const Api::WriteCopy copy(QStringLiteral("thread:") + threadId + QLatin1Char('/') + parentId, text, known);
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, Api::postJSON(path, body, token), copy,
        [copy, threadId, parentId, text, token, startedAt = Lumera::now()] {
            return findReply(copy, threadId, parentId, text, token, startedAt);
        },
        [self, account] {
            if (self && self->sameAccount(account))
                self->setError(Api::kUnconfirmedText);
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (self && sameAccount(account) && m_error == Api::kUnconfirmedText)
        setError(std::nullopt);
    if (!result.sent)
        throw Api::ApiError(result.error);
    try {
        co_await Api::ecMarkRead(parentId, true, token);
    } catch (...) {
    }
    if (!self || !sameAccount(account))
        co_return;
    QList<Api::ECComment> items = m_ecItems;
    for (Api::ECComment &c : items) {
        if (c.id != parentId)
            continue;
        c.readByTeacher = true;
        c.hasUnreadReplies = false;
        c.hasReply = true;
        Api::ECReply reply;
        reply.id = Api::newRowId();
        reply.authorName = QStringLiteral("Вы");
        reply.authorRole = QStringLiteral("owner");
        reply.body = text;
        reply.createdAt = Lumera::now();
        reply.depth = 1;
        c.replies.append(reply);
        setEcItems(std::move(items));
        break;
    }
    updateDockBadge();
}

// --- New items and the badge ---------------------------------------------------

void Session::post(const NewItems::Note &note)
{
    if (m_noteSink) {
        m_noteSink(note);
    } else if (note.threadId && note.commentId) {
        Notifier::notifyComment(note.title, note.body, *note.threadId, *note.commentId);
    } else {
        Notifier::notify(note.title, note.body);
    }
}

void Session::notifyNew()
{
    const NotifSettings &settings = NotifSettings::shared();
    // A kind is seeded by its first loaded list, so what was already there at
    // the start (for the leads: before the unpaid items arrived) is never
    // announced as new.
    if (m_paymentsLoaded) {
        const auto fresh = NewItems::paymentsPass(m_payments, m_seenPaymentIds, m_didSeed,
                                                  settings.master() && settings.sales());
        for (const Models::AdminPayment &p : fresh)
            post(NewItems::paymentNote(p));
    }
    if (m_unpaidLoaded) {
        const auto fresh = NewItems::leadsPass(m_unpaid, m_seenLeadIds, m_didSeedLeads,
                                               settings.master() && settings.leads());
        for (const Models::AdminUnpaidItem &u : fresh)
            post(NewItems::leadNote(u));
    }
}

QCoro::Task<void> Session::checkMessengers()
{
    auto checking = checkMessengersArrived();
    co_await std::move(checking);
}

QCoro::Task<bool> Session::checkMessengersArrived()
{
    if (!m_token)
        co_return false;
    QPointer<Session> self(this);
    const quint64 account = m_account;
    QList<Models::AdminChatThread> answer;
    try {
        answer = co_await Api::inbox(*m_token, false, m_recordPool);
    } catch (...) {
        co_return false;
    }
    if (!self || !sameAccount(account))
        co_return false;
    const NotifSettings &settings = NotifSettings::shared();
    const auto fresh = NewItems::threadsPass(answer, m_seenThreadStamps, m_didSeedThreads,
                                             settings.master() && settings.messengers());
    for (const Models::AdminChatThread &t : fresh)
        post(NewItems::threadNote(t));
    co_return true;
}

void Session::notifyNewComments()
{
    const NotifSettings &settings = NotifSettings::shared();
    const auto fresh = NewItems::commentsPass(m_ecItems, m_seenECIds, m_didSeedEC,
                                              settings.master() && settings.comments());
    for (const Api::ECComment &c : fresh)
        post(NewItems::commentNote(c));
}

int Session::ecUnreadCount() const
{
    return NewItems::commentsNeedingAttention(m_ecItems);
}

int Session::chatsUnreadCount() const
{
    if (m_unreadCountedFor != m_threadsSet) {
        m_unreadDialogs = NewItems::unreadDialogs(m_threads);
        m_unreadCountedFor = m_threadsSet;
    }
    return m_unreadDialogs;
}

void Session::updateDockBadge()
{
    Platform::LauncherBadge::shared().setCount(ecUnreadCount() + chatsUnreadCount());
}
