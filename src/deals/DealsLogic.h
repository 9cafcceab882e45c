#pragma once

// The pure pieces of the deals list and the deal page: the list's search,
// the paid part of a row, position kinds, the payment form's amount and body,
// the client handed to the client card and the date texts.

#include "api/Deals.h"
#include "records/Client.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace Deals {

// The loaded rows that match a search text: case, diacritics and ё/е are
// ignored on both sides; the needle is not trimmed (only a needle of spaces
// and tabs alone shows every row); the text searched is name, product,
// number and phone joined by single spaces.
QList<Api::DealListItem> filterDeals(const QList<Api::DealListItem> &items, const QString &query);

// "оплачено …" shows only for a part payment: 0 < paid < amount.
bool showsPaidPart(double amount, double paidAmount);
// A row's "оплачено …" in roubles, when it shows: nothing while the paid part
// of a deal paid in another currency is not known in roubles yet.
std::optional<QString> paidPartText(const Api::DealListItem &row);

// A position's kind: "offer" → "оффер", "course" → "курс" (exact), else unchanged.
QString positionKind(const QString &refType);

// The payment form's amount: "," read as ".", then the whole text as a C
// number (no leading blank, nothing left over). Absent when it does not read.
std::optional<double> readPaymentAmount(const QString &text);

struct PaymentMethod {
    QString wire;
    QString label;
};
// "cash" Наличные, "p2p" Перевод, "other" Другое.
const QList<PaymentMethod> &paymentMethods();

// The body of a new payment, or absent when the amount does not read or is
// not a finite number above 0 (then nothing is sent). "status": "paid" only
// when markPaid.
std::optional<QJsonObject> paymentBody(const QString &amountText, const QString &method, bool markPaid);

// "/api/deals/<id>/payments" with the id as one encoded segment.
QString paymentsPath(const QString &dealId);

// The client the deal page hands to the client card: the whole display name
// as first name, the deal's phone and e-mail, nothing else. Absent without a client id.
std::optional<Models::AdminClient> clientOfDeal(const Api::DealDetail &deal);

// The summary line: every position title joined by " + ".
QString positionsLine(const QList<Api::DealDetailItem> &items);

// Local date-time texts in the given locale and the local zone: day and month
// as two digits, optionally the year, then the locale's short time.
QString shortDateTime(const QDateTime &moment, const QLocale &locale = QLocale());
QString longDateTime(const QDateTime &moment, const QLocale &locale = QLocale());

} // namespace Deals
