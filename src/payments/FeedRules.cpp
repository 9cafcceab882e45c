#include "payments/FeedRules.h"

#include "base/TextFold.h"
#include "base/PhoneCountry.h"

#include <QLocale>

namespace Payments {

QString tabTitle(PaymentsTab tab)
{
    return Nav::paymentsTabTitle(tab);
}

std::optional<PaymentsTab> tabFromTitle(const QString &title)
{
    if (title == tabTitle(PaymentsTab::paid))
        return PaymentsTab::paid;
    if (title == tabTitle(PaymentsTab::unpaid))
        return PaymentsTab::unpaid;
    return std::nullopt;
}

QString numberCharacters(QStringView text)
{
    return Lumera::numeralsOf(text.toString());
}

Query::Query(const QString &text)
    : m_query(Lumera::trimSpacesAndTabs(text).toLower())
    , m_digits(numberCharacters(m_query))
{
}

bool Query::matchesField(const std::optional<QString> &field) const
{
    if (!field || field->isEmpty())
        return false;
    if (field->toLower().contains(m_query))
        return true;
    return m_digits.size() >= 4 && numberCharacters(*field).contains(m_digits);
}

bool Query::matches(const QList<std::optional<QString>> &fields) const
{
    if (m_query.isEmpty())
        return true;
    for (const auto &field : fields)
        if (matchesField(field))
            return true;
    return false;
}

bool matchesQuery(const QString &query, const QList<std::optional<QString>> &fields)
{
    return Query(query).matches(fields);
}

std::optional<QString> phoneCountry(const std::optional<QString> &phone)
{
    return Lumera::phoneCountryCode(phone);
}

bool isRussianPhone(const std::optional<QString> &phone)
{
    const auto country = phoneCountry(phone);
    return country && *country == QLatin1String("ru");
}

QList<Models::AdminPayment> filteredPayments(const QList<Models::AdminPayment> &payments, const QString &query,
                                             bool foreignOnly)
{
    const Query q(query);
    QList<Models::AdminPayment> out;
    out.reserve(payments.size());
    for (const auto &p : payments) {
        if (!q.isEmpty() && !(q.matchesField(p.clientName) || q.matchesField(p.clientPhone)
                              || q.matchesField(p.clientEmail) || q.matchesField(p.courseTitle)))
            continue;
        if (foreignOnly && isRussianPhone(p.clientPhone))
            continue;
        out.append(p);
    }
    return out;
}

QList<Models::AdminUnpaidItem> filteredUnpaid(const QList<Models::AdminUnpaidItem> &items, const QString &query,
                                              bool foreignOnly, const QString &sourceFilter)
{
    const Query q(query);
    const bool all = sourceFilter == QLatin1String("all");
    QList<Models::AdminUnpaidItem> out;
    for (const auto &item : items) {
        if (!q.isEmpty() && !(q.matchesField(item.clientName) || q.matchesField(item.phone)
                              || q.matchesField(item.email) || q.matchesField(item.product)))
            continue;
        if (foreignOnly && isRussianPhone(item.phone))
            continue;
        if (!all && item.source != sourceFilter)
            continue;
        out.append(item);
    }
    return out;
}

QDateTime mskDayStart(const QDateTime &moment)
{
    return Lumera::Msk::startOf(Lumera::Msk::date(moment));
}

static QString capitaliseWords(const QString &text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words) {
        if (word.isEmpty())
            continue;
        word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

QString dayHeaderLabel(const QDateTime &day, const QDateTime &now)
{
    const QDate date = Lumera::Msk::date(day);
    const QDate today = Lumera::Msk::date(now);
    if (date == today)
        return QStringLiteral("Сегодня");
    if (date == today.addDays(-1))
        return QStringLiteral("Вчера");
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QDateTime local = Lumera::Msk::toMoscow(day);
    const QString pattern = date.year() == today.year() ? QStringLiteral("d MMMM, dddd") : QStringLiteral("d MMMM yyyy");
    return capitaliseWords(ru.toString(local, pattern));
}

QList<Models::AdminUnpaidItem> journeyFor(const QList<Models::AdminUnpaidItem> &unpaid,
                                          const std::optional<QString> &clientId)
{
    QList<Models::AdminUnpaidItem> out;
    if (!clientId || clientId->isEmpty())
        return out;
    for (const auto &item : unpaid)
        if (item.clientId && *item.clientId == *clientId)
            out.append(item);
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.createdAt < b.createdAt; });
    return out;
}

QString mskTime(const QDateTime &moment)
{
    return Lumera::Msk::toMoscow(moment).toString(QStringLiteral("HH:mm"));
}

std::optional<QString> currencyCountry(const std::optional<QString> &currency)
{
    static const QHash<QString, QString> table = {
        {"RUB", "ru"}, {"BYN", "by"}, {"KZT", "kz"}, {"UAH", "ua"}, {"GEL", "ge"}, {"AMD", "am"},
        {"UZS", "uz"}, {"KGS", "kg"}, {"TJS", "tj"}, {"AZN", "az"}, {"MDL", "md"}, {"TRY", "tr"},
        {"AED", "ae"}, {"ILS", "il"}, {"GBP", "gb"}, {"EUR", "eu"}, {"USD", "us"},
    };
    const QString code = currency ? currency->toUpper() : QStringLiteral("RUB");
    const auto it = table.constFind(code);
    if (it == table.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> paymentFlag(const std::optional<QString> &currency, const std::optional<QString> &phone)
{
    const auto c = phoneCountry(phone);
    if (!c || *c == QLatin1String("ru")) {
        const auto fromCurrency = currencyCountry(currency);
        if (fromCurrency && *fromCurrency != QLatin1String("ru"))
            return fromCurrency;
        return c;
    }
    return c;
}

QList<SourceChip> sourceChips(const QList<Models::AdminUnpaidItem> &unpaid)
{
    QList<SourceChip> chips = {
        {QStringLiteral("all"), QStringLiteral("Все"), int(unpaid.size())},
        {QStringLiteral("lead"), QStringLiteral("Зацепки"), 0},
        {QStringLiteral("deal"), QStringLiteral("Сделки"), 0},
        {QStringLiteral("payment_failed"), QStringLiteral("Провалы"), 0},
    };
    for (const auto &item : unpaid)
        for (qsizetype i = 1; i < chips.size(); ++i)
            if (item.source == chips[i].key)
                ++chips[i].count;
    return chips;
}

} // namespace Payments
