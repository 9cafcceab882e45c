#pragma once

// The communications centre's answers: the overview of every channel, number,
// source and robot for a period, and the detail of one channel. Read strictly:
// a required member that is missing, null or of another type, or an optional
// one of another type, fails the whole answer at any depth; unknown keys are
// ignored; times stay the service's ISO texts until they are shown.

#include "base/Error.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace Comms {

// The answer does not have the shape the centre reads; names the member.
class DecodeError : public Lumera::JsonError {
public:
    explicit DecodeError(const QString &path)
        : Lumera::JsonError(QStringLiteral("ответ сервера не читается (поле «%1»)").arg(path)), m_path(path) {}
    const QString &path() const noexcept { return m_path; }

private:
    QString m_path;
};

struct CommsPeriod {
    QString key, label, word, shortName; // "short"
};

struct CommsStatus {
    QString level, headline;
};

struct CommsTotals {
    qint64 units = 0, working = 0, sent = 0, automated = 0, manual = 0, inbound = 0, failed = 0, queued = 0;
};

struct CommsWhere {
    QString device, holder;
    std::optional<QString> app;
    std::optional<QString> operatorName; // "operator"
    // The non-empty parts joined with " · ".
    QString text() const;
};

struct CommsNumber {
    QString id, code, name;
    std::optional<QString> phone;
    bool connected = false;
    QString level, headline;
    std::optional<QString> detail;
    qint64 sent = 0, inbound = 0, nyufa = 0, tarvel = 0, manual = 0, failed = 0;
    std::optional<qint64> queued;
    std::optional<QString> lastOutAt, lastInAt, lastDeliveredAt, lastConnectedAt;
    std::optional<qint64> reconnectsToday, reconnectsYesterday;
    std::optional<QString> lastReconnectAt;
    std::optional<CommsWhere> whereInfo; // "where"
};

struct CommsChannel {
    QString key, label, level, headline;
    std::optional<QString> note;
    QList<CommsNumber> numbers;
    CommsTotals totals;
};

struct CommsSource {
    QString key, label, what, route, level, status, state;
    qint64 sent = 0, failed = 0;
    QMap<QString, qint64> byChannel;
    std::optional<QString> lastAt;
    qint64 queued = 0;
    QStringList limits;
    std::optional<QString> link;
    QString word;
};

struct CommsRobot {
    QString key, name, what, level, status;
    std::optional<QString> detail;
    QString link;
};

struct CommsData {
    QString generatedAt;
    CommsPeriod period;
    CommsStatus status;
    QList<CommsChannel> channels;
    QList<CommsRobot> robots;
    QList<CommsSource> sources;
    qint64 sourcesTotal = 0;
};

struct CommsBucket {
    QString key;
    qint64 sent = 0, inbound = 0;
};

struct CommsChartTotals {
    qint64 sent = 0, inbound = 0;
};

struct CommsChart {
    QString bucket;
    QList<CommsBucket> buckets;
    CommsChartTotals totals;
};

struct CommsSender {
    QString key, label;
    qint64 n = 0;
};

struct CommsHistory {
    QString id, at;
    std::optional<QString> integrationId, contactId;
    QString status, type;
    std::optional<QString> text;
    QString sourceKey, sourceLabel;
    std::optional<QString> clientId, clientName, toPhone;
};

struct CommsFailure {
    QString id, at;
    std::optional<QString> error, contactId, clientId, clientName;
};

struct CommsDetailData {
    QString generatedAt;
    CommsPeriod period;
    CommsChannel channel;
    std::optional<CommsNumber> number;
    CommsChart chart;
    QList<CommsSender> senders;
    QList<CommsHistory> history;
    QList<CommsFailure> failures;
};

// Whole bodies; throw DecodeError (or Lumera::JsonError for text that is not JSON).
CommsData decodeCommsData(const QByteArray &body);
CommsDetailData decodeCommsDetail(const QByteArray &body);

} // namespace Comms
