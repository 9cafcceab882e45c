#pragma once

// The client card's pure rules: names and marks read from the loaded record
// with the client's own values as fallback, the tag and comment texts that
// are sent, the change history's day groups and paging, and the dialog ids
// of the inline chat.

#include "api/ClientCard.h"
#include "api/Crm.h"
#include "records/Client.h"
#include "records/ClientEvent.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace ClientCard {

inline const QString kFavoriteTag = QStringLiteral("избранное");
inline const QString kDeferredTag = QStringLiteral("отложенные");

// The six cards a new card shows folded.
QSet<QString> initialCollapsed();

// --- Header values -------------------------------------------------------

QString displayName(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle);
// The record's last name, else the client's, else empty.
QString lastName(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle);
// The record's nick, else the client's (possibly present and empty).
std::optional<QString> nick(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle);
bool isFavorite(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle);
bool isDeferred(const std::optional<Api::ClientBundle> &bundle);
std::optional<QString> clientEmail(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle);
std::optional<QString> clientPhone(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle);
// "Клиент" for no status or "prospect", "VIP" for any case of it, else the status.
QString statusLabel(const std::optional<Api::ClientBundle> &bundle);
double lifetimeValue(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle);
// "<sum> · <paid> из <all> оплачено" over "succeeded" and "paid" payments;
// the sum counts rouble payments only.
QString paymentsSummary(const QList<Api::ClientPagePayment> &payments);
// The id without "-", its first six characters, upper-cased.
QString shortId(const QString &id);

// --- Texts that are sent -------------------------------------------------

// Spaces and tabs trimmed, then one leading "#" removed; absent when nothing is left.
std::optional<QString> normalizedTag(const QString &typed);
// White space and line breaks trimmed; absent when nothing is left.
std::optional<QString> trimmedMessage(const QString &typed);
// Whether a send button may be enabled: something besides spaces and tabs.
bool hasText(const QString &typed);

// --- Change history ------------------------------------------------------

struct DayGroup {
    QDateTime dayStart; // local midnight
    QList<Models::ClientEvent> events;
};

// Groups in the order their days first occur (local time zone); entries keep
// their order inside a group.
QList<DayGroup> groupByDay(const QList<Models::ClientEvent> &events);
// "Сегодня", "Вчера", "5 марта", or "5 марта 2024" for another year.
QString dayLabel(const QDate &day, const QDate &today);

inline constexpr int kHistoryFirstPage = 20;
inline constexpr int kHistoryPageStep = 50;
// The paging button's label, absent when everything is shown.
std::optional<QString> historyMoreLabel(int total, int shown);
bool isFullRow(Models::ClientEventKind kind);
enum class Accent { none, green, red };
Accent accentOf(Models::ClientEventKind kind);
// The label an entry opens the inline chat with: instanceLabel (even empty),
// else channel, else empty.
QString chatLabelOf(const Models::ClientEvent &event);

// --- Dialogs -------------------------------------------------------------

// "ext:wa:" becomes "ext:whatsapp:", "ext:tg:" "ext:telegram:"; others unchanged.
QString normalizedDialogId(const QString &threadId);
// "paperplane.fill" for a first letter "t", "bubble.left.fill" for "w", else "envelope.fill".
QString channelSymbol(const QString &instance);
QString channelName(const Api::ClientChannel &channel);
QString channelTooltip(const Api::ClientChannel &channel);
int existingDialogs(const QList<Api::ClientChannel> &channels);

} // namespace ClientCard
