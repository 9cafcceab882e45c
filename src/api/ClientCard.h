#pragma once

// Reads and writes of the client card: the client's external messages and
// bonus account, CRM comments and tags (the tags "избранное" and "отложенные"
// mark favourites and deferred clients), the follow-up robot's late drafts,
// and a comment on a deal. The client's messenger channels are read by
// Api::availableChannels (api/Crm.h).

#include "api/Api.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace Api {

struct ClientBonus {
    double balance = 0;
    double totalEarned = 0;
    double totalSpent = 0;
};

// GET /api/external-messages?clientId=&limit=: "messages", else "items", as raw objects.
QCoro::Task<QList<QJsonObject>> externalMessages(QString clientId, int limit, QString token);
// GET /api/bonuses/admin/balance/{clientId}; JSON numbers only, anything else 0.
QCoro::Task<ClientBonus> bonusBalance(QString clientId, QString token);

// The writes below refuse an empty id (and removeClientTag an empty tag)
// without sending anything.
QCoro::Task<void> addClientComment(QString clientId, QString text, QString token);
QCoro::Task<void> addClientTag(QString clientId, QString tag, QString token);
QCoro::Task<void> removeClientTag(QString clientId, QString tag, QString token);
// Sends the draft, as edited when a text that is not blank is given ({} otherwise).
QCoro::Task<void> nyufaApprove(QString draftId, std::optional<QString> text, QString token);
QCoro::Task<void> nyufaSkip(QString draftId, QString token);
QCoro::Task<void> addDealComment(QString id, QString text, QString token);

// The approve body: {"text": text} when text is given and something other than
// spaces and tabs remains after trimming them, else {}. The text goes as given.
QJsonObject nyufaApproveBody(const std::optional<QString> &text);

} // namespace Api
