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

void ClientCardStore::setDrafts(QList<Api::NyufaDraft> drafts)
{
    m_nyufaDrafts = std::move(drafts);
    emit nyufaChanged();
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
    auto bonus = co_await std::move(bonusCall);
    if (self && current(loadTicket, m_loadCounter)) {
        m_bonus = bonus;
        emit bonusChanged();
    }
    auto links = co_await std::move(linksCall);
    if (self && current(linksTicket, m_linksCounter)) {
        m_accessLinks = links.value_or(QList<Api::AccessLink>());
        emit accessLinksChanged();
    }
    auto drafts = co_await std::move(draftsCall);
    if (self && current(draftsTicket, m_draftsCounter))
        setDrafts(drafts.value_or(QList<Api::NyufaDraft>()));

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
    if (m_sendingComment)
        co_return;
    const QString typed = m_newComment;
    const auto text = trimmedMessage(typed);
    if (!text)
        co_return;
    QPointer self(this);
    m_sendingComment = true;
    m_commentNote.reset();
    emit commentStateChanged();
    QSet<QString> known;
    if (m_bundle)
        for (const Api::ClientBundleComment &c : m_bundle->comments)
            known.insert(c.id);
    const QDateTime startedAt = Lumera::now();
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, Api::addClientComment(m_client.id, *text, m_token()),
        [self, known, text = *text, startedAt] { return findComment(self, known, text, startedAt); },
        [self] {
            if (!self)
                return;
            self->m_commentNote = Api::kUnconfirmedText;
            emit self->commentStateChanged();
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return;
    m_commentNote.reset();
    if (result.sent) {
        if (m_newComment == typed)
            m_newComment.clear();
        emit commentStateChanged();
        if (!result.foundByCheck)
            co_await reloadBundle();
        if (!self)
            co_return;
    }
    m_sendingComment = false;
    emit commentStateChanged();
}

QCoro::Task<bool> ClientCardStore::findComment(QPointer<ClientCardStore> self, QSet<QString> known, QString text,
                                               QDateTime startedAt)
{
    if (!self)
        co_return false;
    const Ticket ticket = self->take(self->m_bundleCounter);
    auto bundle = co_await attempt(Api::clientBundle(self->m_client.id, ticket.token));
    if (!self || !bundle || !self->current(ticket, self->m_bundleCounter))
        co_return false;
    // The comment that was not on the card before, with the same text, no
    // older than the send.
    bool found = false;
    for (const Api::ClientBundleComment &c : bundle->comments)
        found = found
            || (!known.contains(c.id)
                && Api::matchesRecentText(text, startedAt, c.text, c.createdAt.value_or(QDateTime())));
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
    if (!m_chatThreadId || m_chatSending)
        co_return;
    const QString thread = *m_chatThreadId;
    const QString typed = m_chatText;
    const auto text = trimmedMessage(typed);
    if (!text)
        co_return;
    QPointer self(this);
    m_chatSending = true;
    emit chatChanged();
    const QString token = m_token();
    QSet<QString> known;
    for (const Models::ThreadMessage &m : m_chatMessages)
        known.insert(m.id);
    const QDateTime startedAt = Lumera::now();
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, Api::reply(normalizedDialogId(thread), *text, token),
        [self, thread, known, text = *text, startedAt] { return findReply(self, thread, known, text, startedAt); },
        [self] {
            if (!self)
                return;
            self->m_chatNote = Api::kUnconfirmedText;
            emit self->chatChanged();
        });
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self)
        co_return;
    m_chatNote.reset();
    if (result.sent) {
        if (m_chatText == typed)
            m_chatText.clear();
        // The list is reloaded only while the chat still shows this dialog
        // (the check has just reloaded it).
        if (m_chatThreadId == thread && !result.foundByCheck) {
            const Ticket ticket = take(m_chatCounter);
            auto messages = co_await attempt(Api::messages(normalizedDialogId(thread), ticket.token));
            if (!self)
                co_return;
            if (messages && current(ticket, m_chatCounter)) {
                m_chatMessages = *messages;
                m_pendingScrollMessageId.reset();
                emit chatMessagesChanged();
            }
        }
    }
    m_chatSending = false;
    emit chatChanged();
}

QCoro::Task<bool> ClientCardStore::findReply(QPointer<ClientCardStore> self, QString thread, QSet<QString> known,
                                             QString text, QDateTime startedAt)
{
    if (!self)
        co_return false;
    const Ticket ticket = self->take(self->m_chatCounter);
    auto messages = co_await attempt(Api::messages(normalizedDialogId(thread), ticket.token));
    if (!self || !messages)
        co_return false;
    bool found = false;
    for (const Models::ThreadMessage &m : *messages)
        found = found
            || (m.isOutbound() && !known.contains(m.id) && Api::matchesRecentText(text, startedAt, m.text, m.createdAt));
    if (self->current(ticket, self->m_chatCounter) && self->m_chatThreadId == thread) {
        self->m_chatMessages = std::move(*messages);
        self->m_pendingScrollMessageId.reset();
        emit self->chatMessagesChanged();
    }
    co_return found;
}

QCoro::Task<bool> ClientCardStore::draftDecided(QPointer<ClientCardStore> self, QString clientId, QString draftId,
                                                QString token)
{
    if (!self)
        co_return false;
    const Ticket ticket = self->take(self->m_draftsCounter);
    auto drafts = co_await attempt(Api::nyufaDrafts(clientId, token));
    if (!self || !drafts)
        co_return false;
    // A decided draft leaves the list of drafts waiting for a decision.
    const bool gone = std::none_of(drafts->cbegin(), drafts->cend(),
                                   [&](const Api::NyufaDraft &d) { return d.id == draftId; });
    if (self->current(ticket, self->m_draftsCounter))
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
    if (m_nyufaBusy.contains(draft.id))
        co_return;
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
            if (current(ticket, m_draftsCounter))
                m_nyufaDrafts = drafts.value_or(QList<Api::NyufaDraft>());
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
    // A failed reload keeps the list; an older answer never replaces a newer one.
    if (links && current(ticket, m_linksCounter)) {
        m_accessLinks = *links;
        emit accessLinksChanged();
    }
    if (ticket.number == m_linksCounter)
        m_access.loading = false;
    emit accessChanged();
}

QCoro::Task<void> ClientCardStore::sendLongCabinetLink()
{
    if (m_access.sendingLongLink)
        co_return;
    QPointer self(this);
    m_access.sendingLongLink = true;
    m_access.error.reset();
    emit accessChanged();
    std::optional<QString> failure;
    std::optional<Api::CabinetLinkResult> result;
    try {
        result = co_await Api::sendCabinetLink(m_client.id, m_token());
    } catch (const std::exception &e) {
        failure = Lumera::describe(e);
    }
    if (!self)
        co_return;
    if (result) {
        m_access.cabinetLinkResult = longLinkResult(*result);
        emit accessChanged();
        co_await loadAccessLinks();
        if (!self)
            co_return;
    } else {
        m_access.error = failure;
    }
    m_access.sendingLongLink = false;
    emit accessChanged();
}

QCoro::Task<void> ClientCardStore::createCustomLink()
{
    if (m_access.creatingCustomLink)
        co_return;
    QPointer self(this);
    m_access.creatingCustomLink = true;
    m_access.error.reset();
    emit accessChanged();
    const qint64 hours = wholeNumberOr(m_access.customHours, 720);
    const qint64 uses = wholeNumberOr(m_access.customMaxUses, 50);
    std::optional<QString> failure;
    std::optional<Api::AccessLink> link;
    try {
        Api::Request request = customLinkRequest(m_client.id, hours, uses, m_access.customSendEmail, m_token());
        const Api::Response response = co_await Api::send(std::move(request));
        Api::ensureOK(response);
        link = Api::parseAccessLink(Api::parseObject(response.body));
    } catch (const std::exception &e) {
        failure = Lumera::describe(e);
    }
    if (!self)
        co_return;
    if (link) {
        m_access.customLinkUrl = link->accessUrl;
        emit accessChanged();
        co_await loadAccessLinks();
        if (!self)
            co_return;
    } else {
        m_access.error = failure;
    }
    m_access.creatingCustomLink = false;
    emit accessChanged();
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
    if (m_access.passwordSaving)
        co_return;
    QPointer self(this);
    m_access.passwordSaving = true;
    m_access.error.reset();
    emit accessChanged();
    const QString password = generateRandomPassword();
    std::optional<QString> failure;
    std::optional<qint64> version;
    try {
        version = co_await Api::setClientPassword(m_client.id, password, m_token());
    } catch (const std::exception &e) {
        failure = Lumera::describe(e);
    }
    if (!self)
        co_return;
    if (version) {
        m_access.savedPassword = password;
        m_access.passwordVersion = *version;
    } else {
        m_access.error = failure;
    }
    m_access.passwordSaving = false;
    emit accessChanged();
}

QCoro::Task<void> ClientCardStore::sendCredentialsWhatsApp()
{
    const auto phone = clientPhone(m_client, m_bundle);
    if (!phone || phone->isEmpty() || m_access.savedPassword.isEmpty() || m_access.sendingCredentials)
        co_return;
    QPointer self(this);
    m_access.sendingCredentials = true;
    m_access.error.reset();
    emit accessChanged();
    const Credentials credentials{cabinetLoginURL(), clientEmail(m_client, m_bundle), m_access.savedPassword,
                                  m_access.passwordVersion};
    const qint64 version = m_access.passwordVersion;
    const QJsonObject message = messageBody(*phone, whatsAppText(credentials), m_client.id);
    std::optional<QString> failure;
    try {
        co_await Api::postJSON(QString::fromLatin1("/api/dorsa/messages"), message, m_token());
    } catch (const std::exception &e) {
        failure = Lumera::describe(e);
    }
    if (!self)
        co_return;
    if (failure)
        m_access.error = failure;
    else
        m_access.cabinetLinkResult = sentToWhatsApp(version);
    m_access.sendingCredentials = false;
    emit accessChanged();
}

} // namespace ClientCard
