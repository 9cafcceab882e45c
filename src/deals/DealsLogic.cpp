/*
 * Turns deal data into what the screens show and send: filtered rows, part-payment and position
 * texts, date texts, the payment request's path and body, and a client record. The functions keep
 * no state apart from constant tables and patterns. Where an optional is returned, an empty one
 * means there is nothing to show, send or hand on.
 */
#include "deals/DealsLogic.h"

#include "api/Api.h"
#include "base/Money.h"
#include "base/Numbers.h"
#include "base/TextFold.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace Deals {

QList<Api::DealListItem> filterDeals(const QList<Api::DealListItem> &items, const QString &query)
{
    const QString needle = Lumera::foldForSearch(query);
    // Only this test trims. The needle keeps its blanks, so "анна " needs a blank after the name,
    // which the joining spaces below supply even at the end of the name field.
    if (Lumera::trimSpacesAndTabs(needle).isEmpty())
        return items;
    QList<Api::DealListItem> out;
    for (const Api::DealListItem &item : items) {
        const QString hay = item.clientName + QLatin1Char(' ') + item.product + QLatin1Char(' ')
            + item.dealNumber.value_or(QString()) + QLatin1Char(' ') + item.clientPhone.value_or(QString());
        if (Lumera::foldForSearch(hay).contains(needle))
            out.append(item);
    }
    return out;
}

bool showsPaidPart(double amount, double paidAmount)
{
    // With an amount of 1000, 300 shows; 0, 1000 and an overpayment of 1200 do not.
    return paidAmount > 0 && paidAmount < amount;
}

std::optional<QString> paidPartText(const Api::DealListItem &row)
{
    // The flag is tested too because paidAmount is no rouble sum while it is set; the list store
    // clears it when it fills in the deal's own figure.
    if (row.paidInOtherCurrency || !showsPaidPart(row.amount, row.paidAmount))
        return std::nullopt;
    return QStringLiteral("оплачено ") + Lumera::rub(row.paidAmount);
}

QString positionKind(const QString &refType)
{
    if (refType == QLatin1String("offer"))
        return QStringLiteral("оффер");
    if (refType == QLatin1String("course"))
        return QStringLiteral("курс");
    return refType;
}

std::optional<double> readPaymentAmount(const QString &text)
{
    QString t = text;
    // Every comma is replaced: "12,5" reads as 12.5, while "1,500,00" becomes "1.500.00", which
    // leaves text over and does not read.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Lumera::parseCDouble(t);
}

const QList<PaymentMethod> &paymentMethods()
{
    static const QList<PaymentMethod> methods{
        {QStringLiteral("cash"), QStringLiteral("Наличные")},
        {QStringLiteral("p2p"), QStringLiteral("Перевод")},
        {QStringLiteral("other"), QStringLiteral("Другое")},
    };
    return methods;
}

std::optional<QJsonObject> paymentBody(const QString &amountText, const QString &method, bool markPaid)
{
    const auto amount = readPaymentAmount(amountText);
    // NaN <= 0 is false, so without isfinite a NaN would pass the sign test.
    if (!amount || !std::isfinite(*amount) || *amount <= 0)
        return std::nullopt;
    QJsonObject body{{QStringLiteral("method"), method}, {QStringLiteral("amount"), *amount}};
    if (markPaid)
        body.insert(QStringLiteral("status"), QStringLiteral("paid"));
    return body;
}

QString paymentsPath(const QString &dealId)
{
    // Encoding keeps a slash or question mark in an id from changing the path.
    return QStringLiteral("/api/deals/") + Api::segment(dealId) + QStringLiteral("/payments");
}

std::optional<Models::AdminClient> clientOfDeal(const Api::DealDetail &deal)
{
    if (!deal.clientId)
        return std::nullopt;
    Models::AdminClient c;
    c.id = *deal.clientId;
    c.firstName = deal.clientName;
    c.phone = deal.clientPhone;
    c.email = deal.clientEmail;
    return c;
}

QString positionsLine(const QList<Api::DealDetailItem> &items)
{
    QStringList titles;
    for (const auto &i : items)
        titles.append(i.title);
    return titles.join(QStringLiteral(" + "));
}

namespace {
// The locale's short date pattern with two-digit day and month, the year
// kept or dropped together with the separator next to it.
QString datePattern(const QLocale &locale, bool withYear)
{
    // Worked through for "M/d/yy": without the year it becomes "M/d" and then "MM/dd"; with it,
    // "M/d/yyyy" and then "MM/dd/yyyy".
    QString p = locale.dateFormat(QLocale::ShortFormat);
    if (!withYear) {
        // the year goes with the separator before it ("dd.MM.yyyy", "M/d/yy"),
        // or after it when it leads ("yyyy-MM-dd")
        static const QRegularExpression trailing(QStringLiteral("[^dMy]*y+"));
        static const QRegularExpression leading(QStringLiteral("^y+[^dMy]*"));
        if (p.startsWith(QLatin1Char('y')))
            p.remove(leading);
        else
            p.remove(trailing);
    } else {
        // The lookarounds match exactly two y, so a pattern that already has "yyyy" is not
        // doubled.
        static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
        p.replace(shortYear, QStringLiteral("yyyy"));
    }
    static const QRegularExpression day(QStringLiteral("d+"));
    static const QRegularExpression month(QStringLiteral("M+"));
    p.replace(day, QStringLiteral("dd"));
    p.replace(month, QStringLiteral("MM"));
    return p.trimmed();
}

QString timePattern(const QLocale &locale)
{
    // The zone goes first, then the seconds: "HH:mm:ss t" becomes "HH:mm:ss" and then "HH:mm".
    QString p = locale.timeFormat(QLocale::ShortFormat);
    p.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*"))); // no zone name
    p.remove(QRegularExpression(QStringLiteral("[:.]ss?")));       // hour and minute only
    return p.trimmed();
}
} // namespace

namespace {
// The C locale ("C.UTF-8" and unset environments) has no date conventions of
// its own: the dates then read as in Russian.
QLocale effective(const QLocale &locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::Russian, QLocale::Russia) : locale;
}
} // namespace

QString shortDateTime(const QDateTime &moment, const QLocale &userLocale)
{
    const QLocale locale = effective(userLocale);
    // The change to local time can move the day: 21:30 UTC on the 4th is 00:30 on the 5th in a
    // UTC+3 zone.
    return locale.toString(moment.toLocalTime(), datePattern(locale, false) + QLatin1Char(' ') + timePattern(locale));
}

QString longDateTime(const QDateTime &moment, const QLocale &userLocale)
{
    const QLocale locale = effective(userLocale);
    return locale.toString(moment.toLocalTime(), datePattern(locale, true) + QLatin1Char(' ') + timePattern(locale));
}

} // namespace Deals
