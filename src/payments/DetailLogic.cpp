/*
 * Turns payment and unpaid records into the labels, sums and links of the detail sheets. These are
 * free functions without shared state: each result depends on the arguments alone. Statuses and
 * provider names are lower-cased before comparison, and both phone links go through the same digit
 * filter.
 */
#include "payments/DetailLogic.h"

namespace Payments {

bool isPaidStatus(const QString &status)
{
    const QString s = status.toLower();
    return s == QLatin1String("paid") || s == QLatin1String("confirmed");
}

QString paymentStatusLabel(const QString &status)
{
    const QString s = status.toLower();
    if (isPaidStatus(status)) return QStringLiteral("Оплачен");
    if (s == QLatin1String("failed")) return QStringLiteral("Ошибка");
    if (s == QLatin1String("pending")) return QStringLiteral("В обработке");
    if (s == QLatin1String("refunded")) return QStringLiteral("Возврат");
    // Any other status is shown as it came, with its words recased: "on HOLD" becomes "On Hold".
    // Only spaces separate words, so "in_review" becomes "In_review". Empty pieces from doubled
    // spaces are kept, and the join restores the original spacing.
    QStringList words = status.split(QLatin1Char(' '));
    for (QString &w : words)
        if (!w.isEmpty())
            w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

// Tax and commission are both taken from the full amount, not one after the other, and nothing is
// rounded. For 10000 through "tbank" the tax is 600, the commission 300 and the net 9100; through
// "lava" there is no tax, the commission is 1500 and the net 8500. A missing or unknown provider
// leaves the label empty and the net equal to the amount.
Fees paymentFees(double amount, const std::optional<QString> &provider)
{
    Fees fees;
    const QString p = provider.value_or(QString()).toLower();
    double rate = 0;
    if (p == QLatin1String("tbank") || p == QLatin1String("t-bank") || p == QLatin1String("tinkoff")) {
        fees.commissionLabel = QStringLiteral("Комиссия Т-Банка 3%");
        rate = 0.03;
        fees.tax = amount * 0.06;
    } else if (p == QLatin1String("lava")) {
        fees.commissionLabel = QStringLiteral("Комиссия Lava 15%");
        rate = 0.15;
    }
    fees.commission = amount * rate;
    fees.net = (amount - fees.tax) - fees.commission;
    return fees;
}

std::optional<QString> checkinSummary(const Models::AdminUnpaidItem &item)
{
    QStringList parts;
    if (item.checkinAccessGranted) parts << QStringLiteral("доступ выдан");
    if (item.checkinEnteredApp) parts << QStringLiteral("вошёл в приложение");
    if (item.checkinEmailSent) parts << QStringLiteral("письмо отправлено");
    // A zero or negative bonus adds no part, so it cannot produce a summary by itself.
    if (item.checkinBonusPoints > 0) parts << QStringLiteral("бонус ") + QString::number(item.checkinBonusPoints);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

// Keeps the journey's order. An empty status string counts as no status, and bonus points alone do
// not bring an item in.
QList<Models::AdminUnpaidItem> robotItems(const QList<Models::AdminUnpaidItem> &journey)
{
    QList<Models::AdminUnpaidItem> out;
    for (const auto &i : journey)
        if ((i.tarvelStatus && !i.tarvelStatus->isEmpty()) || (i.recoveryStatus && !i.recoveryStatus->isEmpty())
            || i.checkinAccessGranted || i.checkinEnteredApp || i.checkinEmailSent)
            out.append(i);
    return out;
}

QString dialablePhone(const QString &phone)
{
    // Every "+" and every number character in order; a digit of any script
    // goes into the link as its ASCII digit, so the link holds only "+" and
    // 0-9. A number character without a digit value (a fraction, a Roman
    // numeral) cannot be dialled and is left out.
    QString out;
    // Walks whole code points, because some scripts have digits outside the 16-bit range that
    // QString stores as two units. Brackets, spaces and dashes match neither branch and drop out:
    // "+7 (900) 12" gives "+790012".
    for (const char32_t c : phone.toUcs4()) {
        if (c == U'+') {
            out.append(QLatin1Char('+'));
        } else if (QChar::isNumber(c)) {
            const int digit = QChar::digitValue(c);
            if (digit >= 0 && digit <= 9)
                out.append(QLatin1Char(char('0' + digit)));
        }
    }
    return out;
}

// A phone with no digits or "+" gives just the scheme.
QUrl telUrl(const QString &phone) { return QUrl(QStringLiteral("tel:") + dialablePhone(phone)); }
QUrl smsUrl(const QString &phone) { return QUrl(QStringLiteral("sms:") + dialablePhone(phone)); }

QUrl mailtoUrl(const QString &email)
{
    // Everything but the address's own characters is encoded: "?", "&", "#",
    // "%", spaces and line breaks can no longer start headers or a body.
    const QByteArray encoded = email.toUtf8().toPercentEncoding(QByteArrayLiteral("@.-_+!$'*=~"));
    // The text is plain ASCII by now, so fromLatin1 loses nothing. Strict mode fits because the
    // encoding is already complete: "a?b" arrives as "a%3Fb" and needs no repair by the parser.
    return QUrl(QStringLiteral("mailto:") + QString::fromLatin1(encoded), QUrl::StrictMode);
}

bool hasTechBlock(const Models::AdminUnpaidItem &item)
{
    return item.ip.has_value() || item.geoCity.has_value() || item.deviceOs.has_value();
}

// An absent side takes its separator with it, and two absent sides give an empty string. A present
// but empty side still counts as a part and keeps the separator.
QString joinPresent(const std::optional<QString> &a, const std::optional<QString> &b, const QString &separator)
{
    QStringList parts;
    if (a) parts << *a;
    if (b) parts << *b;
    return parts.join(separator);
}

} // namespace Payments
