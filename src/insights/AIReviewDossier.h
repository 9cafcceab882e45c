#pragma once

// Everything the school knows about one client, gathered for the AI review:
// the client card, the message log over all channels and the payments, and
// its text form that the outside AI service receives.

#include "api/Crm.h"
#include "records/Client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Insights {

struct AIReviewDossierMessage {
    std::optional<QDateTime> date;
    bool outgoing = false;
    QString channel;
    QString text;
    QStringList files;
};

struct AIReviewDossier {
    struct Comment {
        std::optional<QDateTime> date;
        QString author;
        QString text;
    };
    struct Payment {
        std::optional<QDateTime> date;
        QString status;
        double amount = 0;
        std::optional<QString> description;
    };
    // A load the dossier depends on that failed: what it was and why.
    struct LoadFailure {
        QString what; // "карточку клиентки", "переписку", "оплаты"
        QString error;
    };

    QString clientId;
    QString name;
    QStringList profileLines;
    QList<AIReviewDossierMessage> messages;
    QList<Comment> comments;
    QList<Payment> payments;
    QStringList courses;
    QStringList tags;
    QList<LoadFailure> failures;

    static inline const QString kStageCard = QStringLiteral("Читаю карточку клиентки…");
    static inline const QString kStageMessages = QStringLiteral("Загружаю переписку по всем каналам…");
    static inline const QString kStagePayments = QStringLiteral("Загружаю оплаты и комментарии…");
    static constexpr int kMessageLimit = 400;

    // The three loads one after another, each stage text first. Never throws:
    // a failed load leaves its part empty and is listed in `failures`.
    static QCoro::Task<AIReviewDossier> build(Models::AdminClient client, QString token,
                                              std::function<void(QString)> onStage);
    static AIReviewDossier assemble(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle,
                                    const QList<QJsonObject> &log, const QList<Api::ClientPagePayment> &payments);

    QString render(int maxMessages) const;

    // "Не удалось загрузить переписку: <error>", one line per failed load;
    // empty when every load worked.
    QString failureText() const;

    static QString channelName(const QString &channel);
};

} // namespace Insights
