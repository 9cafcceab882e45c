#pragma once

// The individual-support cohort: clients who paid, in one deal worth at least
// 10000, for an offer of a published service (or one of the deployment's
// hidden offers). Each has a 90-day term from her latest successful payment
// and is joined with her inbox dialog.

#include "records/ChatThread.h"
#include "records/Client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Individual {

inline constexpr int kTermDays = 90;
inline constexpr double kMinDealAmount = 10000;

struct IndividualClientRow {
    QString id;
    QString name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phone;
    std::optional<QString> email;
    QString product;
    QDateTime lastPaidAt;
    int daysIn = 0;
    int daysLeft = kTermDays;
    bool expired = false;
    bool waiting = false;
    int64_t waitingHours = 0;
    int64_t unread = 0;
    std::optional<Models::AdminChatChannel> channel;
    std::optional<QString> lastSnippet;
    std::optional<QDateTime> lastAt;
    QStringList tags;
    bool vip = false;
    Models::AdminClient client;

    // "срок истёк N дн назад", or "D-й день · осталось L дн (до d MMMM)" with
    // the end date counted from `now`.
    QString daysLabel(const QDateTime &now) const;

    bool operator==(const IndividualClientRow &) const = default;
};

enum class IndividualFilter { active, waiting, all };
inline constexpr IndividualFilter allIndividualFilters[] = {IndividualFilter::active, IndividualFilter::waiting,
                                                            IndividualFilter::all};
QString title(IndividualFilter filter);            // "В работе", "Ждут ответа", "Все"
std::optional<IndividualFilter> filterFromTitle(const QString &title);
QString emptyText(IndividualFilter filter);
QList<IndividualClientRow> visibleRows(const QList<IndividualClientRow> &rows, IndividualFilter filter);

struct CohortCounts {
    int total = 0, active = 0, expired = 0, waiting = 0, noDialog = 0;
};
CohortCounts countRows(const QList<IndividualClientRow> &rows);

// The card's initials: the first character of each of the first two words,
// letter case kept; "?" when there is no word.
QString cardInitials(const QString &name);
// "WhatsApp", "Telegram", "Почта", "Чат сайта", "Instagram", "MAX"; none for `all` or no channel.
std::optional<QString> channelLabel(std::optional<Models::AdminChatChannel> channel);

// "d MMMM" and "d MMM, HH:mm" in Russian, Moscow time.
QString individualDay(const QDateTime &moment);
QString individualTime(const QDateTime &moment);

// The pure steps of the loader (each usable without the network).
namespace Cohort {
// A JSON number (true/false 1/0) or a numeric text with "," read as "."; else 0.
double number(const QJsonValue &value);
// The latest successful payment of a deal ("paid"/"confirmed", any case),
// timed by "paidAt", else "createdAt", else the deal's "createdAt".
std::optional<QDateTime> successfulPaymentDate(const QJsonObject &deal);
// The services counted: "status" exactly "published".
QList<QJsonObject> publishedServices(const QList<QJsonObject> &services);
// Adds a service's offers (status "published", empty or absent) to the map:
// id → title ("Услуга" without one); a later id replaces the title.
void addOffers(QHash<QString, QString> &offers, const QList<QJsonObject> &offerItems);
// Adds the hidden offers whose ids the server did not list.
void addHiddenOffers(QHash<QString, QString> &offers, const QHash<QString, QString> &hidden);
// Whole days from `from` to `now` in the local calendar and zone.
int wholeDaysBetween(const QDateTime &from, const QDateTime &now);
// The rows of the qualifying deals (newest created first), one per client
// (the one paid last; of equal times the earlier in the list), joined with
// the dialogs, sorted for display.
QList<IndividualClientRow> buildRows(const QList<QJsonObject> &deals, const QHash<QString, QString> &offers,
                                     const QList<Models::AdminChatThread> &threads, const QDateTime &now);
} // namespace Cohort

namespace IndividualCohortLoader {
// Services, then each published service's offers, then the cohort's deals,
// one request after another. Never fails: a failed read gives fewer rows.
QCoro::Task<QList<IndividualClientRow>> load(QString token, QList<Models::AdminChatThread> threads);
} // namespace IndividualCohortLoader

} // namespace Individual
