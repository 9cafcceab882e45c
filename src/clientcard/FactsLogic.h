#pragma once

// The rules of the client card's facts column: contacts, deal badges,
// payment dots and sums, the learning list, and the cabinet access texts
// (generated passwords, credential messages, link states, relative times).

#include "api/Crm.h"
#include "api/CrmActions.h"
#include "records/Client.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace ClientCard {

enum class Tone { green, orange, red, secondary };

// --- Contacts
struct SocialRow {
    QString label;
    QString value; // with exactly one leading "@"
};
QString withAt(const QString &value);
// Known networks only, in the order instagram, telegram, vk, whatsapp.
QList<SocialRow> socialRows(const std::optional<Api::ClientBundle> &bundle);
// The record's phones when it has any, else the client's phone, else none.
QStringList phoneList(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle);

// --- Deals, payments, learning
struct Badge {
    QString label;
    Tone tone;
};
Badge dealStatusBadge(const QString &status);
// "succeeded" and "paid" green, "pending" orange, anything else red.
Tone paymentTone(const QString &status);
bool isRouble(const QString &currency);
// The amount with its own currency's sign (roubles for "RUB").
QString paymentAmount(const Api::ClientPagePayment &payment);
inline constexpr int kListLimit = 8;
inline constexpr int kTaskLimit = 6;
inline constexpr int kEnrollmentLimit = 5;
// "Ещё (N)" when more than five and folded, "Свернуть" when unfolded, else none.
std::optional<QString> enrollmentsMoreLabel(int total, bool expanded);
int clampedPercent(qint64 percent);
QString accessSummary(const QList<Api::AccessLink> &links);

// --- Cabinet access
// An optional "+" or "-" and decimal digits within 64 bits; anything else gives the fallback.
qint64 wholeNumberOr(const QString &text, qint64 fallback);
// "tavi-" four digits "-" four letters (no "l" or "o"), from the system's random source.
QString generateRandomPassword();

struct Credentials {
    QString loginUrl;
    std::optional<QString> email;
    QString password;
    qint64 version = 0;
};
QString credentialsText(const Credentials &c);
QString whatsAppText(const Credentials &c);
QString emailBody(const Credentials &c);
QString telegramText(const Credentials &c);
// mailto:<address>?subject=...&body=... with "+" and line breaks encoded.
QUrl credentialsMailto(const QString &email, const Credentials &c);
QUrl telegramShareUrl(const QString &shareBase, const Credentials &c);
QString longLinkResult(const Api::CabinetLinkResult &result);

QString humanTimeUntil(const QDateTime &date, const QDateTime &now);

struct LinkStatus {
    QString badge;
    Tone tone;
    QString uses;
    std::optional<QString> expiryLine;
};
LinkStatus linkStatus(const Api::AccessLink &link, const QDateTime &now);

} // namespace ClientCard
