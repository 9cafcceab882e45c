/*
 * Keeps the state of one client's card and runs its server calls as coroutines. Reads take a
 * numbered ticket and store their answer only while the ticket is current, so late answers are
 * dropped. Writes go through Api::confirmWrite, which can settle an unanswered write by a check
 * that reads the data back; a result marked foundByCheck means that the check has done the reload.
 * Busy flags and id sets turn a second press into a recheck, and their begin and end steps must
 * stay paired. Every coroutine tests a QPointer to the store after waiting, since the store may be
 * destroyed meanwhile.
 */
#include "clientcard/ClientCardStore.h"

#include "api/WriteCheck.h"
#include "base/Clock.h"

#include "api/Inbox.h"
#include "base/Error.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/FactsLogic.h"
#include "base/Config.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace ClientCard {

namespace {

// Runs a call to its end; any failure gives no result.
template<typename T>
QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> call)
{
    try {
        // The call is already running when it is passed in; this line only waits for it. The task
        // is taken by value, so it lives in this coroutine's frame for the whole wait.
        co_return co_await std::move(call);
    } catch (...) {
        // Swallowing the exception lets load() await its seven calls one after another: a throw
        // from the first would otherwise skip the rest.
        co_return std::nullopt;
    }
}

// The client id goes both into the path and into the body. With 720 hours and 50 uses the body
// carries expiresInHours 720 and maxUses 50 as numbers, not as strings.
Api::Request customLinkRequest(const QString &clientId, qint64 hours, qint64 uses, bool sendEmail, const QString &token)
{
    Api::Request request = Api::request(
        QStringLiteral("/api/crm/clients/") + Api::segment(clientId) + QStringLiteral("/access-links"), token);
    request.method = "POST";
    request.contentType = "application/json";
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("clientId"), clientId},
                                             {QStringLiteral("expiresInHours"), hours},
                                             {QStringLiteral("maxUses"), uses},
                                             {QStringLiteral("sendEmail"), sendEmail}})
                       .toJson(QJsonDocument::Compact);
    return request;
}

QJsonObject messageBody(const QString &phone, const QString &text, const QString &clientId)
{
    return QJsonObject{{QStringLiteral("phone"), phone},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("channel"), QStringLiteral("wa")},
                       {QStringLiteral("clientId"), clientId}};
}

// The result line of the long cabinet link.
QCoro::Task<QString> longCabinetLink(QString clientId, QString token)
{
    // The id and token are taken by value because the coroutine may still need them after the
    // caller's temporaries are gone.
    const Api::CabinetLinkResult result = co_await Api::sendCabinetLink(clientId, token);
    co_return longLinkResult(result);
}

// A custom link's address.
QCoro::Task<QString> customLink(Api::Request request)
{
    const Api::Response response = co_await Api::send(std::move(request));
    // The status is checked before the body is parsed, so the body of a refused answer is not read
    // as a link.
    Api::ensureOK(response);
    co_return Api::parseAccessLink(Api::parseObject(response.body)).accessUrl;
}

// Runs a call and keeps its answer in `into`.
template<typename T>
QCoro::Task<void> kept(QCoro::Task<T> call, std::shared_ptr<std::optional<T>> into)
{
    *into = co_await std::move(call);
}

// The result line of a 30-day link found after its answer never came.
const QString kLongLinkUnanswered = QStringLiteral(
    "Ссылка создана, но ответ сервера не дошёл: неизвестно, по каким каналам она отправлена. Действует 30 дней.");
// Shown after a password write with no answer. generateAndSavePassword() clears the saved password
// at the same time, so the card does not go on offering one that may have stopped working.
const QString kPasswordUnknown = QStringLiteral(
    "Не удалось подтвердить смену пароля: пароль клиента мог измениться, а новый не показан. "
    "Создайте новый пароль ещё раз — действовать будет тот, что появится здесь.");
// This text is also a state: sendCredentialsWhatsApp() compares unknownOutcome with it to decide
// whether a press warns or sends again. Showing a different text for the same case would break
// that test.
const QString kWhatsAppUnknown = QStringLiteral(
    "Не удалось подтвердить отправку в WhatsApp: сообщение могло дойти до клиента. "
    "Проверьте переписку с клиентом; если его там нет, нажмите «WA» ещё раз "
    "или перешлите доступы кнопкой «Скопировать всё для пересылки», по Email или через TG.");

// Version 3 gives "Доступы (P3) отправлены в WhatsApp".
QString sentToWhatsApp(qint64 version)
{
    return QStringLiteral("Доступы (P") + QString::number(version) + QStringLiteral(") отправлены в WhatsApp");
}

} // namespace

// The token source is kept as a function and asked again for each call, so a sign-in that happens
// while the card is open is picked up.
ClientCardStore::ClientCardStore(Models::AdminClient client, TokenSource token, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_token(std::move(token))
    , m_collapsed(initialCollapsed())
    , m_historyShownCount(kHistoryFirstPage)
{
}

ClientCardStore::~ClientCardStore() = default;

// Taking a ticket raises the counter first, which makes every earlier ticket of that counter
// stale. If the counter is at 4, this call gets 5; after the next call gets 6, the answer for 5 is
// dropped. Take one only for a request that will replace the data shown.
ClientCardStore::Ticket ClientCardStore::take(quint64 &counter)
{
    return Ticket{++counter, m_token ? m_token() : QString()};
}

// Both parts must match: the number rules out an older request, the token an answer fetched under
// another sign-in. The token source is asked again here, so the comparison is with the token of
// this moment.
bool ClientCardStore::current(const Ticket &ticket, quint64 counter) const
{
    return ticket.number == counter && (m_token ? m_token() : QString()) == ticket.token;
}

void ClientCardStore::toggleCollapsed(const QString &title)
{
    // remove() reports whether the title was in the set, so a title is inserted only when it was
    // absent, and one call flips the state either way.
    if (!m_collapsed.remove(title))
        m_collapsed.insert(title);
    emit collapsedChanged(title);
}

void ClientCardStore::showMoreHistory()
{
    // The count is not limited by the length of the history, so a reader of it must cope with a
    // number larger than the entries there are.
    m_historyShownCount += kHistoryPageStep;
    emit historyShownCountChanged();
}

void ClientCardStore::setNewTag(const QString &text)
{
    // Without this test a text field bound to the value could keep signalling the same text back
    // and forth.
    if (m_newTag == text)
        return;
    m_newTag = text;
    emit newTagChanged();
}

void ClientCardStore::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

// Passing no value clears the error. The comparison keeps the signal quiet when the same text is
// set twice or an absent error is cleared.
void ClientCardStore::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void ClientCardStore::setBundle(std::optional<Api::ClientBundle> bundle)
{
    // Unlike the setters above, this one signals on every call and does not compare the old record
    // with the new.
    m_bundle = std::move(bundle);
    emit bundleChanged();
}

QCoro::Task<void> ClientCardStore::load()
{
    // The frame of this coroutine can outlive the store. The pointer turns null when the store is
    // destroyed, and each later use of a member depends on testing it first.
    QPointer self(this);
    // The bundle, drafts and links have counters of their own because they can also be reloaded
    // alone. If a tag change reloads the bundle while this runs, only the bundle answer here
    // becomes stale; the timeline, payments and the rest are still stored under the load ticket.
    const Ticket loadTicket = take(m_loadCounter);
    const Ticket bundleTicket = take(m_bundleCounter);
    const Ticket draftsTicket = take(m_draftsCounter);
    const Ticket linksTicket = take(m_linksCounter);
    // The id and token are copied so that all seven requests ask for the same client under the
    // same sign-in.
    const QString id = m_client.id;
    const QString token = loadTicket.token;

    setLoading(true);
    setError(std::nullopt);

    // All seven start now; their answers are written in this order.
    auto bundleCall = attempt(Api::clientBundle(id, token));
    auto timelineCall = attempt(Api::timeline(id, token));
    auto channelsCall = attempt(Api::availableChannels(id, token));
    auto paymentsCall = attempt(Api::clientPayments(id, token));
    auto bonusCall = attempt(Api::bonusBalance(id, token));
    auto linksCall = attempt(Api::accessLinks(id, token));
    auto draftsCall = attempt(Api::nyufaDrafts(id, token));

    // Every child is awaited even when the answers are no longer wanted, so
    // none is left running without its owner.
    auto bundle = co_await std::move(bundleCall);
    // The pointer must be tested before the counter: the counter is a member and cannot be read
    // once the store is gone.
    if (self && current(bundleTicket, m_bundleCounter))
        applyBundle(std::move(bundle));

    // A failed part keeps what it showed and is marked failed: it is never
    // shown as an empty list.
    auto events = co_await std::move(timelineCall);
    if (self && current(loadTicket, m_loadCounter))
        applyPart(Part::events, std::move(events), m_events, &ClientCardStore::eventsChanged);
    auto channels = co_await std::move(channelsCall);
    if (self && current(loadTicket, m_loadCounter))
        applyPart(Part::channels, std::move(channels), m_channels, &ClientCardStore::channelsChanged);
    auto payments = co_await std::move(paymentsCall);
    if (self && current(loadTicket, m_loadCounter))
        applyPart(Part::payments, std::move(payments), m_payments, &ClientCardStore::paymentsChanged);
    // The bonus card has its own failure text: a failed load leaves no
    // balance, never an earlier one shown as current.
    auto bonus = co_await std::move(bonusCall);
    if (self && current(loadTicket, m_loadCounter)) {
        // The signal follows both the mark and the balance, so a listener sees the two in
        // agreement.
        markFailed(Part::bonus, !bonus);
        m_bonus = std::move(bonus);
        emit bonusChanged();
    }
    auto links = co_await std::move(linksCall);
    if (self && current(linksTicket, m_linksCounter))
        applyPart(Part::accessLinks, std::move(links), m_accessLinks, &ClientCardStore::accessLinksChanged);
    auto drafts = co_await std::move(draftsCall);
    if (self && current(draftsTicket, m_draftsCounter))
        applyPart(Part::drafts, std::move(drafts), m_nyufaDrafts, &ClientCardStore::nyufaChanged);

    // After a newer load() the loading flag and the error belong to that one; clearing them here
    // would hide its progress.
    if (!self || !current(loadTicket, m_loadCounter))
        co_return;
    // The error is for a card with nothing to show. When an earlier record is still held, a failed
    // refresh only leaves the bundle part marked as failed.
    if (!m_bundle)
        setError(QStringLiteral("Карточка не загрузилась"));
    setLoading(false);
}

// Takes only the bundle ticket, so a full load() in progress keeps its other parts and loses just
// its older bundle answer.
QCoro::Task<void> ClientCardStore::reloadBundle()
{
    QPointer self(this);
    const Ticket ticket = take(m_bundleCounter);
    auto bundle = co_await attempt(Api::clientBundle(m_client.id, ticket.token));
    if (self && current(ticket, m_bundleCounter))
        applyBundle(std::move(bundle));
}

// bundleChanged goes out once on either path: setBundle() emits it on success, and the failure
// path emits it directly because the failed mark has changed although the record has not.
void ClientCardStore::applyBundle(std::optional<Api::ClientBundle> bundle)
{
    // A failed reload keeps the record shown.
    if (markFailed(Part::bundle, !bundle))
        setBundle(std::move(bundle));
    else
        emit bundleChanged();
}

// Returns true on success so that a caller can mark the part and decide whether to store the
// answer in one condition. It emits nothing; the caller must signal the change.
bool ClientCardStore::markFailed(Part part, bool failed)
{
    if (failed)
        m_failed.insert(int(part));
    else
        m_failed.remove(int(part));
    return !failed;
}

// Shared by the favourite, deferred and free tags. The check after a missing answer is tagIs(),
// which asks whether the record now has the wanted state. The result goes back to the caller,
// which decides on errors other than the unconfirmed notice and on reloading.
QCoro::Task<Api::WriteResult> ClientCardStore::changeTag(QString tag, bool add, QString token)
{
    QPointer self(this);
    const QString id = m_client.id;
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, add ? Api::addClientTag(id, tag, token) : Api::removeClientTag(id, tag, token),
        [self, tag, add] { return tagIs(self, tag, add); },
        [self, token] {
            // The notice is shown only under the sign-in that made the write; after a change of
            // token it would concern someone else's session.
            if (self && self->m_token() == token)
                self->setError(Api::kUnconfirmedText);
        });
    const Api::WriteResult result = co_await std::move(confirming);
    // Only the unconfirmed notice is replaced. If another action has set its own error meanwhile,
    // that text stays. A signed-out result swaps the notice for its own text, and other results
    // remove it.
    if (self && m_error == Api::kUnconfirmedText)
        setError(result.signedOut ? std::optional(result.error) : std::nullopt);
    co_return result;
}

// Takes the store as a pointer instead of using a member's `this`, because a check can start after
// the store has been destroyed.
QCoro::Task<std::optional<Api::ClientBundle>> ClientCardStore::reloadBundleForCheck(QPointer<ClientCardStore> self)
{
    if (!self)
        co_return std::nullopt;
    const Ticket ticket = self->take(self->m_bundleCounter);
    auto bundle = co_await attempt(Api::clientBundle(self->m_client.id, ticket.token));
    if (!self)
        co_return std::nullopt;
    // A failed read says nothing about the write, so it is reported separately and does not pass
    // for a finished check.
    if (!bundle)
        Api::checkUnanswered();
    // The record is passed as a copy because the caller still examines the returned one. A stale
    // ticket stops only the display; the check can use the answer all the same.
    if (self->current(ticket, self->m_bundleCounter))
        self->applyBundle(bundle);
    co_return bundle;
}

QCoro::Task<bool> ClientCardStore::tagIs(QPointer<ClientCardStore> self, QString tag, bool present)
{
    auto reloading = reloadBundleForCheck(self);
    const auto bundle = co_await std::move(reloading);
    // The comparison binds tighter than the `&&`. After adding, present is true and the tag must
    // be there; after removing, present is false and it must be absent. Without a record the
    // answer is false in both cases.
    co_return bundle && bundle->tags.contains(tag) == present;
}

QCoro::Task<void> ClientCardStore::toggleFavorite()
{
    QPointer self(this);
    // The token is remembered so that, after a change of sign-in during the write, neither an
    // error nor a reload from the old session touches the card.
    const QString token = m_token();
    const bool favorite = isFavorite(m_client, m_bundle);
    auto changing = changeTag(kFavoriteTag, !favorite, token);
    const Api::WriteResult result = co_await std::move(changing);
    if (!self || m_token() != token)
        co_return;
    // The error is set in place of a reload, not before one: load() starts by clearing the error.
    if (!result.sent) {
        setError(result.error);
        co_return;
    }
    co_await load();
}

QCoro::Task<void> ClientCardStore::toggleDeferred()
{
    QPointer self(this);
    const bool deferred = isDeferred(m_bundle);
    // The record is read again either way and shows the actual state.
    auto changing = changeTag(kDeferredTag, !deferred, m_token());
    const Api::WriteResult result = co_await std::move(changing);
    // When the check found the write, reloadBundleForCheck() has already read the record, and a
    // second request would bring nothing new.
    if (!self || result.foundByCheck)
        co_return;
    co_await reloadBundle();
}

QCoro::Task<void> ClientCardStore::addTag()
{
    QPointer self(this);
    // The raw text is kept beside the normalised tag because the field holds the raw one;
    // comparing the field with the normalised tag could fail to clear it.
    const QString typed = m_newTag;
    const auto tag = normalizedTag(typed);
    if (!tag)
        co_return;
    auto changing = changeTag(*tag, true, m_token());
    const Api::WriteResult result = co_await std::move(changing);
    // When the write did not go through, the typed text stays in the field for another try.
    if (!self || !result.sent)
        co_return;
    // Only what was sent is cleared; text typed meanwhile stays.
    if (m_newTag == typed)
        setNewTag(QString());
    if (!result.foundByCheck)
        co_await reloadBundle();
}

QCoro::Task<void> ClientCardStore::removeTag(QString tag)
{
    QPointer self(this);
    auto changing = changeTag(tag, false, m_token());
    const Api::WriteResult result = co_await std::move(changing);
    // The record needs another reading only after a direct answer. A write that failed changed
    // nothing to show, and one found by the check has been read already.
    if (!self || !result.sent || result.foundByCheck)
        co_return;
    co_await reloadBundle();
}

QCoro::Task<void> ClientCardStore::sendComment()
{
    const QString typed = m_newComment;
    const auto text = beginSend(Sender::comment, typed);
    if (!text)
        co_return;
    QPointer self(this);
    // The ids on the card before the send tell a new comment from an old one with the same text.
    // If 1 and 2 were listed and the check reads 1, 2 and 3, only 3 can be the one just sent.
    QSet<QString> known;
    if (m_bundle)
        for (const Api::ClientBundleComment &c : m_bundle->comments)
            known.insert(c.id);
    // Shared with the lead notes, which land on the same card.
    const Api::WriteCopy copy(QStringLiteral("client-notes:") + m_client.id, *text, known);
    // Taken before the write starts: a later time could be past the creation time of the very
    // comment the check looks for.
    const QDateTime startedAt = Lumera::now();
    // Started, then awaited (see Api::confirmWrite).
    auto sending = confirmSend(Sender::comment, typed, Api::addClientComment(m_client.id, *text, m_token()), copy,
                               [self, copy, text = *text, startedAt] { return findComment(self, copy, text, startedAt); });
    const Api::WriteResult result = co_await std::move(sending);
    if (!self)
        co_return;
    // The sender stays busy until the reload ends, so the new comment can appear before the next
    // one is accepted.
    if (result.sent && !result.foundByCheck) {
        co_await reloadBundle();
        if (!self)
            co_return;
    }
    endSend(Sender::comment);
}

// Maps a sender to pointers to its busy flag, note, typed text and signal, so that beginSend(),
// confirmSend() and endSend() serve both comments and chat. Any sender other than comment gets the
// chat fields, so a third kind needs its own branch here.
ClientCardStore::SendSlot ClientCardStore::sendSlot(Sender sender)
{
    if (sender == Sender::comment)
        return {&ClientCardStore::m_sendingComment, &ClientCardStore::m_commentNote, &ClientCardStore::m_newComment,
                &ClientCardStore::commentStateChanged};
    return {&ClientCardStore::m_chatSending, &ClientCardStore::m_chatNote, &ClientCardStore::m_chatText,
            &ClientCardStore::chatChanged};
}

// A returned text means the sender is now busy and the caller must reach endSend() while the store
// exists. No value means stop: either a send is running or there is nothing to send, and endSend()
// must not be called.
std::optional<QString> ClientCardStore::beginSend(Sender sender, const QString &typed)
{
    const SendSlot slot = sendSlot(sender);
    if (this->*slot.busy) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        return std::nullopt;
    }
    const auto text = trimmedMessage(typed);
    if (!text)
        return std::nullopt;
    // Set only after the text has passed the test, so a blank message cannot leave the sender
    // busy.
    this->*slot.busy = true;
    (this->*slot.note).reset();
    emit(this->*slot.changed)();
    return text;
}

// The note is left alone, so what confirmSend() wrote about the outcome remains visible after the
// sender is free.
void ClientCardStore::endSend(Sender sender)
{
    const SendSlot slot = sendSlot(sender);
    this->*slot.busy = false;
    emit(this->*slot.changed)();
}

// Runs the write and keeps the note and typed text up to date, but leaves the busy flag set: the
// callers may still reload before they call endSend().
QCoro::Task<Api::WriteResult> ClientCardStore::confirmSend(Sender sender, QString typed, QCoro::Task<void> write,
                                                           Api::WriteCopy copy,
                                                           std::function<QCoro::Task<bool>()> verify)
{
    QPointer self(this);
    // The slot holds pointers to members, not addresses inside this store, so the callback can
    // carry it and apply it only after testing `self`.
    const SendSlot slot = sendSlot(sender);
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(this, std::move(write), std::move(copy), std::move(verify), [self, slot] {
        if (!self)
            return;
        self.data()->*slot.note = Api::kUnconfirmedText;
        emit(self.data()->*slot.changed)();
    });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return result;
    // A check the service refused says what to look at after signing in; a
    // write too large for the server says so (it would be refused again).
    if (result.signedOut || result.tooLarge)
        this->*slot.note = result.error;
    else
        (this->*slot.note).reset();
    // Only what was sent is cleared; text typed meanwhile stays.
    if (result.sent && this->*slot.typed == typed)
        (this->*slot.typed).clear();
    // One signal covers both the note and the cleared text, so it must come after both changes.
    emit(this->*slot.changed)();
    co_return result;
}

QCoro::Task<bool> ClientCardStore::findComment(QPointer<ClientCardStore> self, Api::WriteCopy copy, QString text,
                                               QDateTime startedAt)
{
    auto reloading = reloadBundleForCheck(self);
    const auto bundle = co_await std::move(reloading);
    if (!bundle)
        co_return false;
    // A comment with the same text, no older than the send, that was not on
    // the card before and is no other comment's copy.
    co_return copy.find(Api::commentCopies(*bundle, text, startedAt));
}

// The thread and label change at once, while the messages arrive later. The optional scrollTo is
// honoured only if that message is in the loaded list.
QCoro::Task<void> ClientCardStore::openChat(QString threadId, QString label, std::optional<QString> scrollTo)
{
    QPointer self(this);
    const Ticket ticket = take(m_chatCounter);
    m_chatThreadId = threadId;
    m_chatLabel = label;
    emit chatChanged();

    auto messages = co_await attempt(Api::messages(normalizedDialogId(threadId), ticket.token));
    // A newer open, close or reload of the chat makes this list stale.
    if (!self || !current(ticket, m_chatCounter))
        co_return;
    // A failed call empties the list, because what it held may belong to the dialog that was open
    // before.
    m_chatMessages = messages.value_or(QList<Models::ThreadMessage>());
    const bool found = scrollTo
        && std::any_of(m_chatMessages.cbegin(), m_chatMessages.cend(),
                       [&](const Models::ThreadMessage &m) { return m.id == *scrollTo; });
    if (found) {
        // The two copies have different lives: takePendingScroll() consumes the first once, while
        // the highlight stays until clearHighlight().
        m_pendingScrollMessageId = scrollTo;
        m_highlightedMessageId = scrollTo;
    } else {
        m_pendingScrollMessageId.reset();
    }
    // The list is announced before the highlight, so a listener looking for the highlighted
    // message already has the new messages.
    emit chatMessagesChanged();
    if (found)
        emit highlightChanged();
}

void ClientCardStore::closeChat()
{
    // Raising the counter without sending a request makes pending openChat() and reloadChat()
    // answers stale, so they cannot fill a closed chat.
    ++m_chatCounter;
    m_chatThreadId.reset();
    m_chatMessages.clear();
    m_pendingScrollMessageId.reset();
    emit chatChanged();
    emit chatMessagesChanged();
}

void ClientCardStore::clearHighlight()
{
    if (!m_highlightedMessageId)
        return;
    m_highlightedMessageId.reset();
    emit highlightChanged();
}

std::optional<QString> ClientCardStore::takePendingScroll()
{
    // The value is read and cleared in one step; a second call returns nothing, so one request to
    // scroll is not carried out twice.
    return std::exchange(m_pendingScrollMessageId, std::nullopt);
}

QCoro::Task<void> ClientCardStore::sendChat()
{
    if (!m_chatThreadId)
        co_return;
    // A copy is needed because another dialog may be opened during the wait; the check and the
    // reload must still concern the one written to.
    const QString thread = *m_chatThreadId;
    const QString typed = m_chatText;
    const auto text = beginSend(Sender::chat, typed);
    if (!text)
        co_return;
    QPointer self(this);
    const QString token = m_token();
    QSet<QString> known;
    for (const Models::ThreadMessage &m : m_chatMessages)
        known.insert(m.id);
    // The key uses the normalised id, so different spellings of the same dialog that normalise
    // alike share one record of copies.
    const Api::WriteCopy copy(QStringLiteral("dialog:") + normalizedDialogId(thread), *text, known);
    const QDateTime startedAt = Lumera::now();
    // Started, then awaited (see Api::confirmWrite).
    auto sending = confirmSend(
        Sender::chat, typed, Api::reply(normalizedDialogId(thread), *text, token), copy,
        [self, thread, copy, text = *text, startedAt] { return findReply(self, thread, copy, text, startedAt); });
    const Api::WriteResult result = co_await std::move(sending);
    if (!self)
        co_return;
    // The list is reloaded only while the chat still shows this dialog (the
    // check has just reloaded it).
    if (result.sent && m_chatThreadId == thread && !result.foundByCheck) {
        auto reloading = reloadChat(thread);
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    // Reached even when another dialog is now open, because both share the chat's single busy
    // flag.
    endSend(Sender::chat);
}

QCoro::Task<std::optional<QList<Models::ThreadMessage>>> ClientCardStore::reloadChat(QString thread)
{
    QPointer self(this);
    const Ticket ticket = take(m_chatCounter);
    auto messages = co_await attempt(Api::messages(normalizedDialogId(thread), ticket.token));
    // The ticket alone is not enough. If a reply was sent in dialog A and the user then opened B,
    // the check for A takes a fresh, current ticket here; the thread comparison keeps A's messages
    // out of B.
    if (self && messages && current(ticket, m_chatCounter) && m_chatThreadId == thread) {
        m_chatMessages = *messages;
        m_pendingScrollMessageId.reset();
        emit chatMessagesChanged();
    }
    // The messages are returned even when they were not shown, since findReply() needs them to
    // settle the write.
    co_return messages;
}

QCoro::Task<bool> ClientCardStore::findReply(QPointer<ClientCardStore> self, QString thread, Api::WriteCopy copy,
                                             QString text, QDateTime startedAt)
{
    if (!self)
        co_return false;
    auto reloading = self->reloadChat(thread);
    const auto messages = co_await std::move(reloading);
    if (!self)
        co_return false;
    // The loop below reads the list without another test, so it relies on checkUnanswered() not
    // returning.
    if (!messages)
        Api::checkUnanswered();
    // Only outbound messages count: a client who happens to write the same words as the reply must
    // not be taken for proof that it was sent.
    QList<QString> copies;
    for (const Models::ThreadMessage &m : *messages)
        if (m.isOutbound() && Api::matchesRecentText(text, startedAt, m.text, m.createdAt))
            copies.append(m.id);
    co_return copy.find(copies);
}

// Approving and skipping share this check, since either takes the draft off the list. An empty
// list counts as decided, because none_of is true when there is nothing to test.
QCoro::Task<bool> ClientCardStore::draftDecided(QPointer<ClientCardStore> self, QString clientId, QString draftId,
                                                QString token)
{
    if (!self)
        co_return false;
    const Ticket ticket = self->take(self->m_draftsCounter);
    auto drafts = co_await attempt(Api::nyufaDrafts(clientId, token));
    if (!self)
        co_return false;
    if (!drafts)
        Api::checkUnanswered();
    // A decided draft leaves the list of drafts waiting for a decision.
    const bool gone = std::none_of(drafts->cbegin(), drafts->cend(),
                                   [&](const Api::NyufaDraft &d) { return d.id == draftId; });
    // This step must follow the search above, because it moves the list away. It emits nothing:
    // nyufaDecide(), which waits for the check, signals nyufaChanged at its end.
    if (self->current(ticket, self->m_draftsCounter) && self->markFailed(Part::drafts, false))
        self->m_nyufaDrafts = std::move(*drafts);
    co_return gone;
}

void ClientCardStore::startEditing(const Api::NyufaDraft &draft)
{
    // A single id and text are held, so starting on another draft replaces the edit in progress.
    m_nyufaEditId = draft.id;
    m_nyufaEditText = draft.draft;
    emit nyufaChanged();
}

void ClientCardStore::cancelEditing()
{
    // Only the id marks that an edit is open. The text may stay, because startEditing() overwrites
    // it.
    m_nyufaEditId.reset();
    emit nyufaChanged();
}

QCoro::Task<void> ClientCardStore::nyufaDecide(Api::NyufaDraft draft, bool approve, std::optional<QString> text)
{
    // Busy is tracked by draft id, so decisions on different drafts can run side by side while a
    // second press on the same one only triggers a recheck.
    if (m_nyufaBusy.contains(draft.id)) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        co_return;
    }
    QPointer self(this);
    m_nyufaBusy.insert(draft.id);
    emit nyufaChanged();
    const QString token = m_token();
    const QString clientId = m_client.id;
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, approve ? Api::nyufaApprove(draft.id, text, token) : Api::nyufaSkip(draft.id, token),
        [self, clientId, draftId = draft.id, token] { return draftDecided(self, clientId, draftId, token); },
        [self, token] {
            if (self && self->m_token() == token)
                self->setError(Api::kUnconfirmedText);
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return;
    if (!result.sent) {
        // An error from an earlier sign-in is dropped, but the steps after this still run, so the
        // draft does not stay busy.
        if (m_token() == token)
            setError(result.error);
    } else {
        if (result.foundByCheck && m_error == Api::kUnconfirmedText)
            setError(std::nullopt);
        // Only this draft leaves editing; an edit of another draft stays.
        if (m_nyufaEditId == draft.id)
            m_nyufaEditId.reset();
        if (!result.foundByCheck) {
            // The ticket is taken after the write, which makes stale any list requested earlier
            // that might still contain the decided draft.
            const Ticket ticket = take(m_draftsCounter);
            auto drafts = co_await attempt(Api::nyufaDrafts(m_client.id, ticket.token));
            if (!self)
                co_return;
            // A failed reload keeps the drafts shown and marks them failed.
            if (current(ticket, m_draftsCounter) && markFailed(Part::drafts, !drafts))
                m_nyufaDrafts = std::move(*drafts);
        }
    }
    // Released after the reload, so the draft is not open to another decision while the old list
    // is still on screen.
    m_nyufaBusy.remove(draft.id);
    emit nyufaChanged();
}

QString ClientCardStore::cabinetLoginURL()
{
    return Api::baseURL() + QStringLiteral("/login");
}

QCoro::Task<void> ClientCardStore::loadAccessLinks()
{
    QPointer self(this);
    const Ticket ticket = take(m_linksCounter);
    m_access.loading = true;
    emit accessChanged();
    auto links = co_await attempt(Api::accessLinks(m_client.id, ticket.token));
    if (!self)
        co_return;
    // A failed reload keeps the list and marks it failed; an older answer
    // never replaces a newer one.
    if (current(ticket, m_linksCounter))
        applyPart(Part::accessLinks, std::move(links), m_accessLinks, &ClientCardStore::accessLinksChanged);
    // Only the number is compared, not the token: a change of sign-in during the call must not
    // leave the loading flag set, although the answer itself is then dropped.
    if (ticket.number == m_linksCounter)
        m_access.loading = false;
    emit accessChanged();
}

// The member pointer selects which action is starting, so different access actions can overlap
// while each one blocks only its own repeat. After true the caller must reach endAccess() with the
// same flag; after false it must not.
bool ClientCardStore::beginAccess(bool Access::*busy)
{
    if (m_access.*busy) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        return false;
    }
    m_access.*busy = true;
    m_access.error.reset();
    // The error and the unknown outcome are shared by all access actions, so starting one clears
    // what another left. whatsAppUnconfirmed is not touched, which lets sendCredentialsWhatsApp()
    // show its warning again.
    m_access.unknownOutcome.reset();
    emit accessChanged();
    return true;
}

void ClientCardStore::endAccess(bool Access::*busy, std::optional<QString> failure)
{
    // No failure leaves the present error as it is, so an action that ends well does not wipe out
    // the error of one that overlapped it.
    if (failure)
        m_access.error = std::move(failure);
    m_access.*busy = false;
    emit accessChanged();
}

QCoro::Task<void> ClientCardStore::sendLongCabinetLink()
{
    if (!beginAccess(&Access::sendingLongLink))
        co_return;
    // The call starts as soon as it is built, so it must stay behind beginAccess(): built earlier,
    // a repeated press would send a second link.
    auto creating = createLink(&Access::sendingLongLink, &Access::cabinetLinkResult,
                               longCabinetLink(m_client.id, m_token()));
    co_await std::move(creating);
}

QCoro::Task<void> ClientCardStore::createCustomLink()
{
    if (!beginAccess(&Access::creatingCustomLink))
        co_return;
    // 720 hours, which is 30 days, and 50 uses go in beside the typed values as the numbers to
    // fall back on.
    const qint64 hours = wholeNumberOr(m_access.customHours, 720);
    const qint64 uses = wholeNumberOr(m_access.customMaxUses, 50);
    auto creating =
        createLink(&Access::creatingCustomLink, &Access::customLinkUrl,
                   customLink(customLinkRequest(m_client.id, hours, uses, m_access.customSendEmail, m_token())));
    co_await std::move(creating);
}

// Adds to Api::confirmWrite a count of access writes under check. It does not touch busy flags or
// errors; those belong to the callers.
QCoro::Task<Api::WriteResult> ClientCardStore::confirmAccess(QCoro::Task<void> write, Api::WriteCopy copy,
                                                             std::function<QCoro::Task<bool>()> verify)
{
    QPointer self(this);
    // The callback holds a reference to this local, which stays valid because this coroutine waits
    // for confirmWrite before it ends.
    bool checked = false;
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(this, std::move(write), std::move(copy), std::move(verify), [self, &checked] {
        if (!self)
            return;
        checked = true;
        // A count, not a flag, since several writes can be under check at once: with two it is 2,
        // and when the first ends it drops to 1 and the card still shows a check.
        ++self->m_access.checking;
        emit self->accessChanged();
    });
    Api::WriteResult result = co_await std::move(confirming);
    // Only a write that raised the count lowers it; one answered directly never went through the
    // callback.
    if (self && checked)
        --m_access.checking;
    co_return result;
}

// `busy` names the flag that beginAccess() has set, and `shown` the field that receives the
// result, so one path serves both the long and the custom link. Each exit with the store alive
// goes through endAccess().
QCoro::Task<void> ClientCardStore::createLink(bool Access::*busy, std::optional<QString> Access::*shown,
                                              QCoro::Task<QString> call)
{
    QPointer self(this);
    // Both kinds add a link to the same list: a link found after an answer
    // that never came is one that was not listed before and that no other
    // write of this card took.
    QSet<QString> known;
    for (const Api::AccessLink &link : std::as_const(m_accessLinks))
        known.insert(link.id);
    const Api::WriteCopy copy(QStringLiteral("access-links:") + m_client.id, QString(), known);
    const QDateTime startedAt = Lumera::now();
    // Links that did not load are not known: a link without a time then
    // cannot be told from an older one.
    const bool linksKnown = !failed(Part::accessLinks);
    // confirmAccess() accepts a write without a result, so the text comes back through this shared
    // holder. If the write counts as sent and the holder is still empty, the link was found by the
    // check.
    auto answer = std::make_shared<std::optional<QString>>();
    auto confirming = confirmAccess(kept(std::move(call), answer), copy, [self, copy, startedAt, linksKnown] {
        return findNewLink(self, copy, startedAt, linksKnown);
    });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return;
    // No reload is needed here: an error is shown and the listed links stay as they were.
    if (!result.sent) {
        endAccess(busy, result.error);
        co_return;
    }
    if (*answer) {
        m_access.*shown = std::move(*answer);
        emit accessChanged();
        co_await loadAccessLinks();
        if (!self)
            co_return;
    } else {
        // Found by reading the links again (they are shown): the answer, and
        // with it the long link's delivery, never came.
        const QString id = copy.foundCopy();
        const auto link = std::find_if(m_accessLinks.cbegin(), m_accessLinks.cend(),
                                       [&](const Api::AccessLink &l) { return l.id == id; });
        // The member pointer tells the two kinds apart. The long link shows a sentence about
        // delivery, so a fixed text stands in for it, while the custom link's address can still be
        // read from the list.
        if (shown == &Access::cabinetLinkResult)
            m_access.cabinetLinkResult = kLongLinkUnanswered;
        else
            m_access.customLinkUrl = link != m_accessLinks.cend() ? link->accessUrl : QString();
    }
    endAccess(busy, std::nullopt);
}

QCoro::Task<bool> ClientCardStore::findNewLink(QPointer<ClientCardStore> self, Api::WriteCopy copy,
                                               QDateTime startedAt, bool linksKnown)
{
    auto reloading = reloadLinksForCheck(self);
    const auto links = co_await std::move(reloading);
    if (!self)
        co_return false;
    // With the earlier links known, a link without a time is still passed to madeSince() with an
    // invalid date. With them unknown it is skipped, and only links that carry a time can become
    // candidates.
    QList<QString> copies;
    for (const Api::AccessLink &link : *links)
        if ((linksKnown || link.createdAt) && Api::madeSince(startedAt, link.createdAt.value_or(QDateTime())))
            copies.append(link.id);
    co_return copy.find(copies);
}

QCoro::Task<bool> ClientCardStore::linkRevoked(QPointer<ClientCardStore> self, QString linkId)
{
    auto reloading = reloadLinksForCheck(self);
    const auto links = co_await std::move(reloading);
    if (!self)
        co_return false;
    // A link counts as revoked both when it is gone and when it is listed as inactive. If link 7
    // is still returned with isActive false, nothing matches and the result is true.
    co_return std::none_of(links->cbegin(), links->cend(),
                           [&](const Api::AccessLink &l) { return l.id == linkId && l.isActive; });
}

QCoro::Task<std::optional<QList<Api::AccessLink>>> ClientCardStore::reloadLinksForCheck(QPointer<ClientCardStore> self)
{
    if (!self)
        co_return std::nullopt;
    const Ticket ticket = self->take(self->m_linksCounter);
    auto links = co_await attempt(Api::accessLinks(self->m_client.id, ticket.token));
    if (!self)
        co_return std::nullopt;
    if (!links)
        Api::checkUnanswered();
    // The list is copied into the card because the calling check still reads the returned one.
    if (self->current(ticket, self->m_linksCounter))
        self->applyPart(Part::accessLinks, links, self->m_accessLinks, &ClientCardStore::accessLinksChanged);
    co_return links;
}

QCoro::Task<void> ClientCardStore::revokeLink(Api::AccessLink link)
{
    // A second press while this link's revoke runs checks it again instead.
    if (m_revoking.contains(link.id)) {
        Api::recheckWrites();
        co_return;
    }
    QPointer self(this);
    // A set of ids lets several links be revoked at once; a single flag would block the others.
    m_revoking.insert(link.id);
    // The check looks for a known link id, so there is no new copy to search for and an empty
    // WriteCopy is enough.
    auto confirming = confirmAccess(Api::revokeAccessLink(link.id, m_token()), Api::WriteCopy(),
                                    [self, id = link.id] { return linkRevoked(self, id); });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return;
    // Released before the result is examined, so a failed revoke can be tried again at once.
    m_revoking.remove(link.id);
    if (!result.sent) {
        m_access.error = result.error;
        emit accessChanged();
        co_return;
    }
    if (result.foundByCheck) {
        emit accessChanged(); // the check has shown the links
        co_return;
    }
    co_await loadAccessLinks();
}

QCoro::Task<void> ClientCardStore::generateAndSavePassword()
{
    if (!beginAccess(&Access::passwordSaving))
        co_return;
    QPointer self(this);
    // The password is made here and held only in this coroutine until the outcome is known; the
    // card shows it once the server has accepted it.
    const QString password = generateRandomPassword();
    auto version = std::make_shared<std::optional<int64_t>>();
    // The service offers no way to read a password back: an answer that
    // never came leaves the outcome unknown.
    auto saving = confirmAccess(kept(Api::setClientPassword(m_client.id, password, m_token()), version),
                                Api::WriteCopy(), {});
    const Api::WriteResult result = co_await std::move(saving);
    if (!self)
        co_return;
    if (result.sent) {
        // The new password differs from the one remembered in whatsAppUnconfirmed, so a doubt
        // about the old credentials does not hold back sending these.
        m_access.savedPassword = password;
        m_access.passwordVersion = version->value_or(0);
    } else if (result.unknown) {
        // The client's password may be the new one, which nobody was shown:
        // the one shown before may no longer work.
        m_access.savedPassword.clear();
        m_access.unknownOutcome = kPasswordUnknown;
    }
    // An unknown outcome has its own text, so it is not reported as an error as well. Only a write
    // known to have failed passes its error on.
    endAccess(&Access::passwordSaving, result.sent || result.unknown ? std::nullopt : std::optional(result.error));
}

QCoro::Task<void> ClientCardStore::sendCredentialsWhatsApp()
{
    const auto phone = clientPhone(m_client, m_bundle);
    // The password must be one saved through this card. After an unknown password change it is
    // empty, so credentials that may no longer work are not sent.
    if (!phone || phone->isEmpty() || m_access.savedPassword.isEmpty())
        co_return;
    // The message for these credentials may already be with the client: a
    // press sends it again only while that is said (a deliberate second
    // send, after looking at the chat); otherwise the press says it first.
    if (m_access.whatsAppUnconfirmed == m_access.savedPassword && m_access.unknownOutcome != kWhatsAppUnknown) {
        // After an unanswered send the warning is already showing, so the next press passes this
        // test and sends again. If another action has cleared the warning meanwhile, that press
        // only brings it back and the one after it sends.
        m_access.unknownOutcome = kWhatsAppUnknown;
        emit accessChanged();
        co_return;
    }
    // Must come after the test above, because beginAccess() clears unknownOutcome and the warning
    // would then look as if it had never been shown.
    if (!beginAccess(&Access::sendingCredentials))
        co_return;
    QPointer self(this);
    // Copied because a new password may be saved during the wait; the outcome must be recorded
    // against the one that was in the message.
    const QString password = m_access.savedPassword;
    const Credentials credentials{cabinetLoginURL(), clientEmail(m_client, m_bundle), password,
                                  m_access.passwordVersion};
    // Kept for the same reason: the result line names the version that was sent, not a newer one.
    const qint64 version = m_access.passwordVersion;
    const QJsonObject message = messageBody(*phone, whatsAppText(credentials), m_client.id);
    // Nothing lists what was sent: an answer that never came leaves the
    // outcome unknown.
    auto sending = confirmAccess(Api::postJSON(QString::fromLatin1("/api/dorsa/messages"), message, m_token()),
                                 Api::WriteCopy(), {});
    const Api::WriteResult result = co_await std::move(sending);
    if (!self)
        co_return;
    if (result.sent) {
        m_access.cabinetLinkResult = sentToWhatsApp(version);
        m_access.whatsAppUnconfirmed.clear();
    } else if (result.unknown) {
        // Remembering the password itself, not just a flag, ties the doubt to these credentials;
        // it ends when a send is confirmed or another password takes its place.
        m_access.whatsAppUnconfirmed = password;
        m_access.unknownOutcome = kWhatsAppUnknown;
    }
    endAccess(&Access::sendingCredentials, result.sent || result.unknown ? std::nullopt : std::optional(result.error));
}

} // namespace ClientCard
