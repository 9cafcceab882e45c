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

namespace ClientCard {

namespace {

// Runs a call to its end; any failure gives no result.
template<typename T>
QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> call)
{
    try {
        co_return co_await std::move(call);
    } catch (...) {
        co_return std::nullopt;
    }
}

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

// A call's answer, or the text of its failure.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::optional<QString> failure;
};

template<typename T>
QCoro::Task<Outcome<T>> described(QCoro::Task<T> call)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(call);
    } catch (const std::exception &e) {
        outcome.failure = Lumera::describe(e);
    }
    co_return outcome;
}

QCoro::Task<Outcome<bool>> described(QCoro::Task<void> call)
{
    Outcome<bool> outcome;
    try {
        co_await std::move(call);
        outcome.value = true;
    } catch (const std::exception &e) {
        outcome.failure = Lumera::describe(e);
    }
    co_return outcome;
}

// The result line of the long cabinet link.
QCoro::Task<QString> longCabinetLink(QString clientId, QString token)
{
    const Api::CabinetLinkResult result = co_await Api::sendCabinetLink(clientId, token);
    co_return longLinkResult(result);
}

// A custom link's address.
QCoro::Task<QString> customLink(Api::Request request)
{
    const Api::Response response = co_await Api::send(std::move(request));
    Api::ensureOK(response);
    co_return Api::parseAccessLink(Api::parseObject(response.body)).accessUrl;
}

QString sentToWhatsApp(qint64 version)
{
    return QStringLiteral("Доступы (P") + QString::number(version) + QStringLiteral(") отправлены в WhatsApp");
}

} // namespace

ClientCardStore::ClientCardStore(Models::AdminClient client, TokenSource token, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_token(std::move(token))
    , m_collapsed(initialCollapsed())
    , m_historyShownCount(kHistoryFirstPage)
{
}

ClientCardStore::~ClientCardStore() = default;

ClientCardStore::Ticket ClientCardStore::take(quint64 &counter)
{
    return Ticket{++counter, m_token ? m_token() : QString()};
}

bool ClientCardStore::current(const Ticket &ticket, quint64 counter) const
{
    return ticket.number == counter && (m_token ? m_token() : QString()) == ticket.token;
}

void ClientCardStore::toggleCollapsed(const QString &title)
{
    if (!m_collapsed.remove(title))
        m_collapsed.insert(title);
    emit collapsedChanged(title);
}

void ClientCardStore::showMoreHistory()
{
    m_historyShownCount += kHistoryPageStep;
    emit historyShownCountChanged();
}

void ClientCardStore::setNewTag(const QString &text)
{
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

void ClientCardStore::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void ClientCardStore::setBundle(std::optional<Api::ClientBundle> bundle)
{
    m_bundle = std::move(bundle);
    emit bundleChanged();
}

QCoro::Task<void> ClientCardStore::load()
{
    QPointer self(this);
    const Ticket loadTicket = take(m_loadCounter);
    const Ticket bundleTicket = take(m_bundleCounter);
    const Ticket draftsTicket = take(m_draftsCounter);
    const Ticket linksTicket = take(m_linksCounter);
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

    if (!self || !current(loadTicket, m_loadCounter))
        co_return;
    if (!m_bundle)
        setError(QStringLiteral("Карточка не загрузилась"));
    setLoading(false);
}

QCoro::Task<void> ClientCardStore::reloadBundle()
{
    QPointer self(this);
    const Ticket ticket = take(m_bundleCounter);
    auto bundle = co_await attempt(Api::clientBundle(m_client.id, ticket.token));
    if (self && current(ticket, m_bundleCounter))
        applyBundle(std::move(bundle));
}

void ClientCardStore::applyBundle(std::optional<Api::ClientBundle> bundle)
{
    // A failed reload keeps the record shown.
    if (markFailed(Part::bundle, !bundle))
        setBundle(std::move(bundle));
    else
        emit bundleChanged();
}

bool ClientCardStore::markFailed(Part part, bool failed)
{
    if (failed)
        m_failed.insert(int(part));
    else
        m_failed.remove(int(part));
    return !failed;
}

QCoro::Task<void> ClientCardStore::toggleFavorite()
{
    QPointer self(this);
    const QString token = m_token();
    const QString id = m_client.id;
    const bool favorite = isFavorite(m_client, m_bundle);
    std::optional<QString> failure;
    try {
        if (favorite)
            co_await Api::removeClientTag(id, kFavoriteTag, token);
        else
            co_await Api::addClientTag(id, kFavoriteTag, token);
    } catch (const std::exception &e) {
        failure = Lumera::describe(e);
    }
    if (!self || m_token() != token)
        co_return;
    if (failure) {
        setError(failure);
        co_return;
    }
    co_await load();
}

QCoro::Task<void> ClientCardStore::toggleDeferred()
{
    QPointer self(this);
    const QString token = m_token();
    const QString id = m_client.id;
    const bool deferred = isDeferred(m_bundle);
    try {
        if (deferred)
            co_await Api::removeClientTag(id, kDeferredTag, token);
        else
            co_await Api::addClientTag(id, kDeferredTag, token);
    } catch (...) {
        // The record is read again either way and shows the actual state.
    }
    if (!self)
        co_return;
    co_await reloadBundle();
}

QCoro::Task<void> ClientCardStore::addTag()
{
    QPointer self(this);
    const QString typed = m_newTag;
    const auto tag = normalizedTag(typed);
    if (!tag)
        co_return;
    try {
        co_await Api::addClientTag(m_client.id, *tag, m_token());
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    // Only what was sent is cleared; text typed meanwhile stays.
    if (m_newTag == typed)
        setNewTag(QString());
    co_await reloadBundle();
}

QCoro::Task<void> ClientCardStore::removeTag(QString tag)
{
    QPointer self(this);
    try {
        co_await Api::removeClientTag(m_client.id, tag, m_token());
    } catch (...) {
        co_return;
    }
    if (!self)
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
    QSet<QString> known;
    if (m_bundle)
        for (const Api::ClientBundleComment &c : m_bundle->comments)
            known.insert(c.id);
    // Shared with the lead notes, which land on the same card.
    const Api::WriteCopy copy(QStringLiteral("client-notes:") + m_client.id, *text, known);
    const QDateTime startedAt = Lumera::now();
    // Started, then awaited (see Api::confirmWrite).
    auto sending = confirmSend(Sender::comment, typed, Api::addClientComment(m_client.id, *text, m_token()), copy,
                               [self, copy, text = *text, startedAt] { return findComment(self, copy, text, startedAt); });
    const Api::WriteResult result = co_await std::move(sending);
    if (!self)
        co_return;
    if (result.sent && !result.foundByCheck) {
        co_await reloadBundle();
        if (!self)
            co_return;
    }
    endSend(Sender::comment);
}

ClientCardStore::SendSlot ClientCardStore::sendSlot(Sender sender)
{
    if (sender == Sender::comment)
        return {&ClientCardStore::m_sendingComment, &ClientCardStore::m_commentNote, &ClientCardStore::m_newComment,
                &ClientCardStore::commentStateChanged};
    return {&ClientCardStore::m_chatSending, &ClientCardStore::m_chatNote, &ClientCardStore::m_chatText,
            &ClientCardStore::chatChanged};
}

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
    this->*slot.busy = true;
    (this->*slot.note).reset();
    emit(this->*slot.changed)();
    return text;
}

void ClientCardStore::endSend(Sender sender)
{
    const SendSlot slot = sendSlot(sender);
    this->*slot.busy = false;
    emit(this->*slot.changed)();
}

QCoro::Task<Api::WriteResult> ClientCardStore::confirmSend(Sender sender, QString typed, QCoro::Task<void> write,
                                                           Api::WriteCopy copy,
                                                           std::function<QCoro::Task<bool>()> verify)
{
    QPointer self(this);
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
    (this->*slot.note).reset();
    // Only what was sent is cleared; text typed meanwhile stays.
    if (result.sent && this->*slot.typed == typed)
        (this->*slot.typed).clear();
    emit(this->*slot.changed)();
    co_return result;
}

QCoro::Task<bool> ClientCardStore::findComment(QPointer<ClientCardStore> self, Api::WriteCopy copy, QString text,
                                               QDateTime startedAt)
{
    if (!self)
        co_return false;
    const Ticket ticket = self->take(self->m_bundleCounter);
    auto bundle = co_await attempt(Api::clientBundle(self->m_client.id, ticket.token));
    if (!self)
        co_return false;
    if (!bundle || !self->current(ticket, self->m_bundleCounter))
        Api::checkUnanswered();
    // A comment with the same text, no older than the send, that was not on
    // the card before and is no other comment's copy.
    QList<QString> copies;
    for (const Api::ClientBundleComment &c : bundle->comments)
        if (Api::matchesRecentText(text, startedAt, c.text, c.createdAt.value_or(QDateTime())))
            copies.append(c.id);
    const bool found = copy.find(copies);
    self->applyBundle(std::move(bundle));
    co_return found;
}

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
    m_chatMessages = messages.value_or(QList<Models::ThreadMessage>());
    const bool found = scrollTo
        && std::any_of(m_chatMessages.cbegin(), m_chatMessages.cend(),
                       [&](const Models::ThreadMessage &m) { return m.id == *scrollTo; });
    if (found) {
        m_pendingScrollMessageId = scrollTo;
        m_highlightedMessageId = scrollTo;
    } else {
        m_pendingScrollMessageId.reset();
    }
    emit chatMessagesChanged();
    if (found)
        emit highlightChanged();
}

void ClientCardStore::closeChat()
{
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
    return std::exchange(m_pendingScrollMessageId, std::nullopt);
}

QCoro::Task<void> ClientCardStore::sendChat()
{
    if (!m_chatThreadId)
        co_return;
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
    endSend(Sender::chat);
}

QCoro::Task<std::optional<QList<Models::ThreadMessage>>> ClientCardStore::reloadChat(QString thread)
{
    QPointer self(this);
    const Ticket ticket = take(m_chatCounter);
    auto messages = co_await attempt(Api::messages(normalizedDialogId(thread), ticket.token));
    if (self && messages && current(ticket, m_chatCounter) && m_chatThreadId == thread) {
        m_chatMessages = *messages;
        m_pendingScrollMessageId.reset();
        emit chatMessagesChanged();
    }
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
    if (!messages)
        Api::checkUnanswered();
    QList<QString> copies;
    for (const Models::ThreadMessage &m : *messages)
        if (m.isOutbound() && Api::matchesRecentText(text, startedAt, m.text, m.createdAt))
            copies.append(m.id);
    co_return copy.find(copies);
}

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
    if (self->current(ticket, self->m_draftsCounter) && self->markFailed(Part::drafts, false))
        self->m_nyufaDrafts = std::move(*drafts);
    co_return gone;
}

void ClientCardStore::startEditing(const Api::NyufaDraft &draft)
{
    m_nyufaEditId = draft.id;
    m_nyufaEditText = draft.draft;
    emit nyufaChanged();
}

void ClientCardStore::cancelEditing()
{
    m_nyufaEditId.reset();
    emit nyufaChanged();
}

QCoro::Task<void> ClientCardStore::nyufaDecide(Api::NyufaDraft draft, bool approve, std::optional<QString> text)
{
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
        if (m_token() == token)
            setError(result.error);
    } else {
        if (result.foundByCheck && m_error == Api::kUnconfirmedText)
            setError(std::nullopt);
        // Only this draft leaves editing; an edit of another draft stays.
        if (m_nyufaEditId == draft.id)
            m_nyufaEditId.reset();
        if (!result.foundByCheck) {
            const Ticket ticket = take(m_draftsCounter);
            auto drafts = co_await attempt(Api::nyufaDrafts(m_client.id, ticket.token));
            if (!self)
                co_return;
            // A failed reload keeps the drafts shown and marks them failed.
            if (current(ticket, m_draftsCounter) && markFailed(Part::drafts, !drafts))
                m_nyufaDrafts = std::move(*drafts);
        }
    }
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
    if (ticket.number == m_linksCounter)
        m_access.loading = false;
    emit accessChanged();
}

bool ClientCardStore::beginAccess(bool Access::*busy)
{
    if (m_access.*busy)
        return false;
    m_access.*busy = true;
    m_access.error.reset();
    emit accessChanged();
    return true;
}

void ClientCardStore::endAccess(bool Access::*busy, std::optional<QString> failure)
{
    if (failure)
        m_access.error = std::move(failure);
    m_access.*busy = false;
    emit accessChanged();
}

QCoro::Task<void> ClientCardStore::sendLongCabinetLink()
{
    if (!beginAccess(&Access::sendingLongLink))
        co_return;
    auto creating = createLink(&Access::sendingLongLink, &Access::cabinetLinkResult,
                               longCabinetLink(m_client.id, m_token()));
    co_await std::move(creating);
}

QCoro::Task<void> ClientCardStore::createCustomLink()
{
    if (!beginAccess(&Access::creatingCustomLink))
        co_return;
    const qint64 hours = wholeNumberOr(m_access.customHours, 720);
    const qint64 uses = wholeNumberOr(m_access.customMaxUses, 50);
    auto creating =
        createLink(&Access::creatingCustomLink, &Access::customLinkUrl,
                   customLink(customLinkRequest(m_client.id, hours, uses, m_access.customSendEmail, m_token())));
    co_await std::move(creating);
}

QCoro::Task<void> ClientCardStore::createLink(bool Access::*busy, std::optional<QString> Access::*shown,
                                              QCoro::Task<QString> call)
{
    QPointer self(this);
    auto calling = described(std::move(call));
    auto outcome = co_await std::move(calling);
    if (!self)
        co_return;
    if (outcome.value) {
        m_access.*shown = std::move(outcome.value);
        emit accessChanged();
        co_await loadAccessLinks();
        if (!self)
            co_return;
    }
    endAccess(busy, std::move(outcome.failure));
}

QCoro::Task<void> ClientCardStore::revokeLink(Api::AccessLink link)
{
    QPointer self(this);
    std::optional<QString> failure;
    try {
        co_await Api::revokeAccessLink(link.id, m_token());
    } catch (const std::exception &e) {
        failure = Lumera::describe(e);
    }
    if (!self)
        co_return;
    if (failure) {
        m_access.error = failure;
        emit accessChanged();
        co_return;
    }
    co_await loadAccessLinks();
}

QCoro::Task<void> ClientCardStore::generateAndSavePassword()
{
    if (!beginAccess(&Access::passwordSaving))
        co_return;
    QPointer self(this);
    const QString password = generateRandomPassword();
    auto saving = described(Api::setClientPassword(m_client.id, password, m_token()));
    const auto version = co_await std::move(saving);
    if (!self)
        co_return;
    if (version.value) {
        m_access.savedPassword = password;
        m_access.passwordVersion = *version.value;
    }
    endAccess(&Access::passwordSaving, version.failure);
}

QCoro::Task<void> ClientCardStore::sendCredentialsWhatsApp()
{
    const auto phone = clientPhone(m_client, m_bundle);
    if (!phone || phone->isEmpty() || m_access.savedPassword.isEmpty() || !beginAccess(&Access::sendingCredentials))
        co_return;
    QPointer self(this);
    const Credentials credentials{cabinetLoginURL(), clientEmail(m_client, m_bundle), m_access.savedPassword,
                                  m_access.passwordVersion};
    const qint64 version = m_access.passwordVersion;
    const QJsonObject message = messageBody(*phone, whatsAppText(credentials), m_client.id);
    auto sending = described(Api::postJSON(QString::fromLatin1("/api/dorsa/messages"), message, m_token()));
    const auto sent = co_await std::move(sending);
    if (!self)
        co_return;
    if (sent.value)
        m_access.cabinetLinkResult = sentToWhatsApp(version);
    endAccess(&Access::sendingCredentials, sent.failure);
}

} // namespace ClientCard
