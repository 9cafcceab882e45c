#pragma once

// The state of one client card and the operations behind its controls. One
// store shows one client for its whole life; a new client gets a new store.
//
// Every answer is checked when it arrives: the store must still exist, the
// same account must be signed in (the token has not changed), and no newer
// request for the same value may have been started meanwhile. So an older
// load never overwrites a newer record, and a late message list of a dialog
// that is no longer open is dropped.

#include "api/ClientCard.h"
#include "api/Crm.h"
#include "api/CrmActions.h"
#include "api/WriteCheck.h"
#include "records/Client.h"
#include "records/ClientEvent.h"
#include "records/ThreadMessage.h"

#include <QCoroTask>
#include <QList>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace ClientCard {

class ClientCardStore : public QObject {
    Q_OBJECT
public:
    using TokenSource = std::function<QString()>;

    // `token` is asked anew at every call, so each call uses the current one.
    ClientCardStore(Models::AdminClient client, TokenSource token, QObject *parent = nullptr);
    ~ClientCardStore() override;

    const Models::AdminClient &client() const { return m_client; }

    // --- Loaded values
    const std::optional<Api::ClientBundle> &bundle() const { return m_bundle; }
    const QList<Models::ClientEvent> &events() const { return m_events; }
    const QList<Api::ClientChannel> &channels() const { return m_channels; }
    const QList<Api::ClientPagePayment> &payments() const { return m_payments; }
    const std::optional<Api::ClientBonus> &bonus() const { return m_bonus; }
    const QList<Api::AccessLink> &accessLinks() const { return m_accessLinks; }
    const QList<Api::NyufaDraft> &nyufaDrafts() const { return m_nyufaDrafts; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    // The parts of the card whose last load failed (what they showed before stays).
    enum class Part { bundle, events, channels, payments, bonus, accessLinks, drafts };
    bool failed(Part part) const { return m_failed.contains(int(part)); }

    // --- Folding and paging
    bool isCollapsed(const QString &title) const { return m_collapsed.contains(title); }
    void toggleCollapsed(const QString &title);
    int historyShownCount() const { return m_historyShownCount; }
    void showMoreHistory();

    // --- Typed texts
    const QString &newComment() const { return m_newComment; }
    void setNewComment(const QString &text) { m_newComment = text; }
    const QString &newTag() const { return m_newTag; }
    void setNewTag(const QString &text);
    bool isSendingComment() const { return m_sendingComment; }
    // Set while a comment whose answer never came is being checked.
    const std::optional<QString> &commentNote() const { return m_commentNote; }

    // --- Inline chat
    const std::optional<QString> &chatThreadId() const { return m_chatThreadId; }
    const QString &chatLabel() const { return m_chatLabel; }
    const QList<Models::ThreadMessage> &chatMessages() const { return m_chatMessages; }
    const QString &chatText() const { return m_chatText; }
    void setChatText(const QString &text) { m_chatText = text; }
    bool isChatSending() const { return m_chatSending; }
    // Set while a reply whose answer never came is being checked.
    const std::optional<QString> &chatNote() const { return m_chatNote; }
    const std::optional<QString> &highlightedMessageId() const { return m_highlightedMessageId; }
    void clearHighlight();
    // The message to centre once the list is shown; taking it clears it.
    std::optional<QString> takePendingScroll();
    bool hasPendingScroll() const { return m_pendingScrollMessageId.has_value(); }
    void closeChat();

    // --- Robot drafts
    bool isDraftBusy(const QString &draftId) const { return m_nyufaBusy.contains(draftId); }
    const std::optional<QString> &nyufaEditId() const { return m_nyufaEditId; }
    const QString &nyufaEditText() const { return m_nyufaEditText; }
    void setNyufaEditText(const QString &text) { m_nyufaEditText = text; }
    void startEditing(const Api::NyufaDraft &draft);
    void cancelEditing();

    // --- Facts column folds
    bool enrollmentsExpanded() const { return m_enrollmentsExpanded; }
    void toggleEnrollments() { m_enrollmentsExpanded = !m_enrollmentsExpanded; emit factsChanged(); }
    bool socialExpanded() const { return m_socialExpanded; }
    void toggleSocial() { m_socialExpanded = !m_socialExpanded; emit factsChanged(); }

    // --- Cabinet access
    struct Access {
        bool loading = false;
        bool sendingLongLink = false;
        std::optional<QString> cabinetLinkResult;
        bool advancedOpen = false;
        bool historyOpen = false;
        bool historyActive = true;
        QString customHours = QStringLiteral("720");
        QString customMaxUses = QStringLiteral("50");
        bool customSendEmail = false;
        bool creatingCustomLink = false;
        std::optional<QString> customLinkUrl;
        bool passwordSaving = false;
        QString savedPassword;
        qint64 passwordVersion = 0;
        bool sendingCredentials = false;
        std::optional<QString> error;
        // Writes whose answer never came, being checked by reading the links again.
        int checking = 0;
        // A write whose answer never came and that nothing can read back (a
        // new password, the WhatsApp message): what may have happened and
        // what to do. Cleared like `error`.
        std::optional<QString> unknownOutcome;
        // The password whose WhatsApp message may have gone: sent again only
        // by a press made while that is said.
        QString whatsAppUnconfirmed;
    };
    const Access &access() const { return m_access; }
    void setCustomHours(const QString &text) { m_access.customHours = text; }
    void setCustomMaxUses(const QString &text) { m_access.customMaxUses = text; }
    void setCustomSendEmail(bool on) { m_access.customSendEmail = on; }
    void toggleAccessAdvanced() { m_access.advancedOpen = !m_access.advancedOpen; emit accessChanged(); }
    void toggleAccessHistory() { m_access.historyOpen = !m_access.historyOpen; emit accessChanged(); }
    void setAccessHistoryActive(bool active) { m_access.historyActive = active; emit accessChanged(); }
    // The cabinet's sign-in page.
    static QString cabinetLoginURL();

    // --- Operations. None throws; each reports through the state above.
    QCoro::Task<void> load();
    QCoro::Task<void> toggleFavorite();
    QCoro::Task<void> toggleDeferred();
    QCoro::Task<void> addTag();
    QCoro::Task<void> removeTag(QString tag);
    // Refused while a comment is being sent.
    QCoro::Task<void> sendComment();
    QCoro::Task<void> openChat(QString threadId, QString label, std::optional<QString> scrollTo = std::nullopt);
    // Refused while a reply is being sent.
    QCoro::Task<void> sendChat();
    // Refused while a decision on the same draft is running.
    QCoro::Task<void> nyufaDecide(Api::NyufaDraft draft, bool approve, std::optional<QString> text = std::nullopt);
    QCoro::Task<void> loadAccessLinks();
    // Each of these four is refused while the same one runs (a press while
    // its outcome is checked checks again). An answer that never came: a link
    // is looked for in the links read again; a new password and the WhatsApp
    // message cannot be read back, so `access().unknownOutcome` says what may
    // have happened, and the same credentials are not sent by WhatsApp again.
    QCoro::Task<void> sendLongCabinetLink();
    QCoro::Task<void> createCustomLink();
    QCoro::Task<void> generateAndSavePassword();
    QCoro::Task<void> sendCredentialsWhatsApp();
    QCoro::Task<void> revokeLink(Api::AccessLink link);

signals:
    void loadingChanged();
    void errorChanged();
    void bundleChanged();
    void eventsChanged();
    void channelsChanged();
    void paymentsChanged();
    void bonusChanged();
    void accessLinksChanged();
    void nyufaChanged();
    void collapsedChanged(const QString &title);
    void historyShownCountChanged();
    void newTagChanged();
    void commentStateChanged();   // sendingComment, or newComment cleared after a send
    void chatChanged();           // dialog, label or sending flag
    void chatMessagesChanged();
    void highlightChanged();
    void factsChanged();   // learning and contacts folds
    void accessChanged();  // everything in access()

private:
    // Tickets of a value several operations write: only the answer of the
    // newest request started for it is applied.
    struct Ticket {
        quint64 number = 0;
        QString token;
    };
    Ticket take(quint64 &counter);
    bool current(const Ticket &ticket, quint64 counter) const;

    void setLoading(bool loading);
    void setError(std::optional<QString> error);
    void setBundle(std::optional<Api::ClientBundle> bundle);
    void applyBundle(std::optional<Api::ClientBundle> bundle);
    // Records whether `part` failed; true when its answer is to be applied.
    bool markFailed(Part part, bool failed);
    // Keeps the answer for `part` (a failure keeps what is shown and marks
    // the part failed) and announces the part.
    template<typename T, typename Shown>
    void applyPart(Part part, std::optional<T> answer, Shown &shown, void (ClientCardStore::*changed)())
    {
        if (markFailed(part, !answer))
            shown = std::move(*answer);
        emit(this->*changed)();
    }
    // The card's two sends (a comment, a dialog reply) share one shape:
    // refused while the same send runs or the text is blank, a note while an
    // answer that never came is checked, the typed text cleared once sent
    // when it was not changed meanwhile.
    enum class Sender { comment, chat };
    struct SendSlot {
        bool ClientCardStore::*busy;
        std::optional<QString> ClientCardStore::*note;
        QString ClientCardStore::*typed;
        void (ClientCardStore::*changed)();
    };
    static SendSlot sendSlot(Sender sender);
    // The trimmed text to send, with the send marked running; nothing when refused.
    std::optional<QString> beginSend(Sender sender, const QString &typed);
    void endSend(Sender sender);
    QCoro::Task<Api::WriteResult> confirmSend(Sender sender, QString typed, QCoro::Task<void> write,
                                              Api::WriteCopy copy, std::function<QCoro::Task<bool>()> verify);
    // Loads the open dialog again and shows it while the chat still shows
    // `thread` and no newer load started; the list, or nothing on failure.
    QCoro::Task<std::optional<QList<Models::ThreadMessage>>> reloadChat(QString thread);
    // The access actions: refused while the same one runs; a failure goes to
    // access().error.
    bool beginAccess(bool Access::*busy);
    void endAccess(bool Access::*busy, std::optional<QString> failure);
    // Awaits an access write through the write check; `access().checking`
    // counts it while its outcome is being checked.
    QCoro::Task<Api::WriteResult> confirmAccess(QCoro::Task<void> write, Api::WriteCopy copy,
                                                std::function<QCoro::Task<bool>()> verify);
    // Awaits a link-making call, shows its result in `shown` and reloads the
    // links. An answer that never came is checked by reading the links again.
    QCoro::Task<void> createLink(bool Access::*busy, std::optional<QString> Access::*shown, QCoro::Task<QString> call);
    // The checks of the link writes: each reads the links again and shows them.
    static QCoro::Task<bool> findNewLink(QPointer<ClientCardStore> self, Api::WriteCopy copy, QDateTime startedAt,
                                         bool linksKnown);
    static QCoro::Task<bool> linkRevoked(QPointer<ClientCardStore> self, QString linkId);
    static QCoro::Task<std::optional<QList<Api::AccessLink>>> reloadLinksForCheck(QPointer<ClientCardStore> self);
    QCoro::Task<void> reloadBundle();
    // The record read again for a write's check, and shown unless a later
    // read has begun; throws (see Api::checkUnanswered) when it did not come.
    // Empty once the store is gone.
    static QCoro::Task<std::optional<Api::ClientBundle>> reloadBundleForCheck(QPointer<ClientCardStore> self);
    // Adds or removes a tag; an answer that never came is checked by reading
    // the record again (`tagIs`), the card saying so meanwhile.
    QCoro::Task<Api::WriteResult> changeTag(QString tag, bool add, QString token);
    static QCoro::Task<bool> tagIs(QPointer<ClientCardStore> self, QString tag, bool present);
    // The checks after a write whose answer never came: each reloads what
    // the write changes, shows it, and tells whether the write is there.
    static QCoro::Task<bool> findComment(QPointer<ClientCardStore> self, Api::WriteCopy copy, QString text,
                                         QDateTime startedAt);
    static QCoro::Task<bool> findReply(QPointer<ClientCardStore> self, QString thread, Api::WriteCopy copy,
                                       QString text, QDateTime startedAt);
    static QCoro::Task<bool> draftDecided(QPointer<ClientCardStore> self, QString clientId, QString draftId,
                                          QString token);

    Models::AdminClient m_client;
    TokenSource m_token;

    std::optional<Api::ClientBundle> m_bundle;
    QList<Models::ClientEvent> m_events;
    QList<Api::ClientChannel> m_channels;
    QList<Api::ClientPagePayment> m_payments;
    std::optional<Api::ClientBonus> m_bonus;
    QList<Api::AccessLink> m_accessLinks;
    QList<Api::NyufaDraft> m_nyufaDrafts;
    bool m_loading = true;
    std::optional<QString> m_error;
    QSet<int> m_failed;

    QSet<QString> m_collapsed;
    int m_historyShownCount;

    QString m_newComment;
    bool m_sendingComment = false;
    std::optional<QString> m_commentNote;
    QString m_newTag;

    std::optional<QString> m_chatThreadId;
    QString m_chatLabel;
    QList<Models::ThreadMessage> m_chatMessages;
    QString m_chatText;
    bool m_chatSending = false;
    std::optional<QString> m_chatNote;
    std::optional<QString> m_pendingScrollMessageId;
    std::optional<QString> m_highlightedMessageId;

    QSet<QString> m_nyufaBusy;
    std::optional<QString> m_nyufaEditId;
    QString m_nyufaEditText;

    bool m_enrollmentsExpanded = false;
    bool m_socialExpanded = false;
    Access m_access;
    QSet<QString> m_revoking; // links whose revoke runs

    quint64 m_linksCounter = 0;
    quint64 m_loadCounter = 0;
    quint64 m_bundleCounter = 0;
    quint64 m_draftsCounter = 0;
    quint64 m_chatCounter = 0;
};

} // namespace ClientCard
