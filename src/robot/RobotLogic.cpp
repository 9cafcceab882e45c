/*
 * Turns the untyped JSON of the robot's answers into the texts, badges and rows that the console
 * draws, and holds its fixed tables of tabs, periods, tiles and action names. The small readers
 * (intOf, textOf, textsOf, objectOf) replace a missing or mistyped member with an empty value, so
 * the row builders on top of them need few checks of their own. Nothing here touches the network
 * or a widget; the only lasting state is the constant tables, built on first use.
 */
#include "robot/RobotLogic.h"

#include "api/Api.h"
#include "base/MoscowTime.h"
#include "base/Numbers.h"

#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Robot {

QString tabTitle(Tab tab)
{
    switch (tab) {
    case Tab::cases: return QStringLiteral("Заявки");
    case Tab::late: return QStringLiteral("Предложения ИИ");
    case Tab::config: return QStringLiteral("Настройки");
    case Tab::analytics: return QStringLiteral("Аналитика");
    case Tab::log: return QStringLiteral("Лог");
    }
    return QString();
}

// Inverts tabTitle by trying each entry of allTabs, so a tab missing from that array would never
// be found. It takes bare titles: the label "Предложения ИИ (3)" from tabLabel gives no tab.
std::optional<Tab> tabFromTitle(const QString &title)
{
    for (Tab tab : allTabs)
        if (tabTitle(tab) == title)
            return tab;
    return std::nullopt;
}

QString tabLabel(Tab tab, int lateCount)
{
    if (tab == Tab::late)
        return tabTitle(tab) + QStringLiteral(" (") + QString::number(lateCount) + QLatin1Char(')');
    return tabTitle(tab);
}

// The keys travel to the server as the date parameter of the store's requests. kDefaultRange has
// to be one of them, or periodTitle finds no title for it.
const QList<Period> &periods()
{
    static const QList<Period> list{
        {QStringLiteral("today"), QStringLiteral("Сегодня")},
        {QStringLiteral("yesterday"), QStringLiteral("Вчера")},
        {QStringLiteral("7d"), QStringLiteral("7 дней")},
        {QStringLiteral("30d"), QStringLiteral("30 дней")},
        {QStringLiteral("90d"), QStringLiteral("90 дней")},
    };
    return list;
}

QString periodTitle(const QString &key)
{
    for (const Period &p : periods())
        if (p.key == key)
            return p.title;
    return QString();
}

int64_t intOf(const QJsonValue &value)
{
    // QJsonValue does not count a boolean as a double, so it needs its own branch. A number in
    // quotes, such as "5", is neither and reads as 0.
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (!value.isDouble())
        return 0;
    const double v = value.toDouble();
    if (std::isnan(v))
        return 0;
    // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2. The clamp matters because
    // casting a double outside the int64_t range is undefined in C++. The value has passed through
    // a double, so whole numbers above 2^53 may already be rounded.
    return Lumera::clampToInt64(std::trunc(v), std::numeric_limits<int64_t>::min(),
                                std::numeric_limits<int64_t>::max());
}

int64_t intVal(const QJsonObject &object, const QString &key)
{
    return intOf(object.value(key));
}

std::optional<QString> textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

QStringList textsOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (!v.isArray())
        return {};
    QStringList out;
    for (const QJsonValue &e : v.toArray()) {
        // One foreign element voids the whole list: ["a", 5, "b"] gives an empty list, not "a" and
        // "b".
        if (!e.isString())
            return {};
        out << e.toString();
    }
    return out;
}

QJsonObject objectOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    return v.isObject() ? v.toObject() : QJsonObject();
}

// Absent and empty mean different things to RobotStore::reloadAll: an empty array replaces the
// list it holds, while an absent result leaves the earlier list in place.
std::optional<QList<QJsonObject>> objectArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &e : array) {
        if (!e.isObject())
            return std::nullopt;
        out << e.toObject();
    }
    return out;
}

QString nyufaTime(const std::optional<QDateTime> &moment)
{
    if (!moment || !moment->isValid())
        return QString();
    // Converted before it is formatted: 09:30 UTC shows as 12:30 at Moscow's UTC+3.
    return moment->toTimeZone(Lumera::Msk::zone()).toString(QStringLiteral("HH:mm"));
}

QString nyufaTimeOf(const std::optional<QString> &iso)
{
    if (!iso || iso->isEmpty())
        return QString();
    return nyufaTime(Api::parseISO(iso));
}

const QList<KpiSpec> &kpiTiles()
{
    static const QList<KpiSpec> list{
        {QStringLiteral("Всего действий"), QStringLiteral("total"), QStringLiteral("arrow.up.right"), Tone::brand},
        {QStringLiteral("Отправлено"), QStringLiteral("sent"), QStringLiteral("paperplane"), Tone::blue},
        {QStringLiteral("Ответили"), QStringLiteral("responded"), QStringLiteral("checkmark.circle"), Tone::green},
        {QStringLiteral("Оплатили"), QStringLiteral("paid"), QStringLiteral("creditcard"), Tone::green},
        {QStringLiteral("Недописались"), QStringLiteral("escalated"), QStringLiteral("exclamationmark.triangle"), Tone::orange},
        {QStringLiteral("Ошибок"), QStringLiteral("failed"), QStringLiteral("xmark.octagon"), Tone::red},
    };
    return list;
}

const QList<KpiSpec> &analyticsTiles()
{
    // Takes four entries from index 1: sent, responded, paid and escalated. The slice goes by
    // position, so reordering or inserting tiles in kpiTiles changes this list as well.
    static const QList<KpiSpec> list = kpiTiles().mid(1, 4);
    return list;
}

Badge paymentBadge(const QString &status)
{
    if (status == QLatin1String("paid"))
        return {QStringLiteral("Оплачено"), Tone::green};
    if (status == QLatin1String("in_progress"))
        return {QStringLiteral("Оплата в процессе"), Tone::orange};
    // The fallback also covers an empty or unknown status, so a case without the member reads as
    // unpaid. processingBadge differs: it gives no badge for a status it does not know.
    return {QStringLiteral("Не оплачено"), Tone::secondary};
}

std::optional<Badge> processingBadge(const QString &status)
{
    if (status == QLatin1String("paid"))
        return Badge{QStringLiteral("Закрыто оплатой"), Tone::green};
    if (status == QLatin1String("responded"))
        return Badge{QStringLiteral("Ответила"), Tone::blue};
    if (status == QLatin1String("dead_contact"))
        return Badge{QStringLiteral("Номер мёртвый"), Tone::red};
    if (status == QLatin1String("escalated"))
        return Badge{QStringLiteral("Недописались"), Tone::orange};
    if (status == QLatin1String("in_progress"))
        return Badge{QStringLiteral("В работе"), Tone::purple};
    if (status == QLatin1String("pending"))
        return Badge{QStringLiteral("Ждёт"), Tone::secondary};
    return std::nullopt;
}

namespace {

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

CaseRow caseRow(const QJsonObject &item)
{
    CaseRow row;
    row.name = nonEmpty(textOf(item, QStringLiteral("name"))).value_or(QStringLiteral("Без имени"));
    // The fallback above keeps the name from being empty, so at(0) exists. A character outside the
    // basic plane, such as an emoji, takes two QChars; taking one would cut it in half.
    row.letter = row.name.left(row.name.at(0).isHighSurrogate() ? 2 : 1).toUpper();
    row.phone = nonEmpty(textOf(item, QStringLiteral("phone")));
    row.product = nonEmpty(textOf(item, QStringLiteral("productName")));
    row.payment = paymentBadge(textOf(item, QStringLiteral("paymentStatus")).value_or(QString()));
    row.processing = processingBadge(textOf(item, QStringLiteral("processingStatus")).value_or(QString()));
    row.sentCount = intVal(item, QStringLiteral("sentCount"));
    for (const QString &n : textsOf(item, QStringLiteral("rawLeadNumbers")))
        row.numbers << Badge{n, Tone::secondary};
    for (const QString &n : textsOf(item, QStringLiteral("intentNumbers")))
        row.numbers << Badge{n, Tone::brand};
    for (const QString &n : textsOf(item, QStringLiteral("dealNumbers")))
        row.numbers << Badge{n, Tone::green};
    row.time = nyufaTimeOf(textOf(item, QStringLiteral("lastEventAt")));
    row.avatarUrl = textOf(item, QStringLiteral("avatarUrl"));
    // Zero, negative and non-numeric values leave ltv absent, so "nothing to show" stays distinct
    // from an amount.
    const QJsonValue ltv = item.value(QStringLiteral("ltv"));
    if (ltv.isDouble() && ltv.toDouble() > 0 && std::isfinite(ltv.toDouble()))
        row.ltv = ltv.toDouble();
    return row;
}

QString sentText(int64_t count)
{
    return QString::number(count) + QStringLiteral(" отправок");
}

Proposal proposal(const QJsonObject &item)
{
    Proposal p;
    // An absent id becomes empty, and RobotStore::decideLateDraft sends nothing for an empty id.
    p.id = textOf(item, QStringLiteral("id")).value_or(QString());
    const QString name = textOf(item, QStringLiteral("name")).value_or(QString());
    p.title = name.isEmpty() ? textOf(item, QStringLiteral("phone")).value_or(QString()) : name;
    p.text = textOf(item, QStringLiteral("text")).value_or(QString());
    return p;
}

const QList<ConfigTile> &configTiles()
{
    static const QList<ConfigTile> list{
        {QStringLiteral("Макс. попыток"), QStringLiteral("maxAttempts")},
        {QStringLiteral("Задержка 1-й проверки"), QStringLiteral("firstCheckDelay")},
        {QStringLiteral("Задержка эскалации"), QStringLiteral("escalationDelay")},
    };
    return list;
}

// config arrives by value, so the inserts change a copy and the caller's settings stay as loaded.
// insert replaces an existing member; members other than these two go back to the server
// unchanged.
QJsonObject saveBody(QJsonObject config, bool isActive, bool dryRun)
{
    config.insert(QStringLiteral("isActive"), isActive);
    config.insert(QStringLiteral("dryRun"), dryRun);
    return config;
}

QList<ChannelRow> channelRows(const QJsonObject &byChannel)
{
    QStringList keys = byChannel.keys();
    // The sort sees the raw keys, before upper-casing, so "Zeta" comes ahead of "alpha".
    std::sort(keys.begin(), keys.end());
    QList<ChannelRow> rows;
    for (const QString &key : std::as_const(keys)) {
        const QJsonValue v = byChannel.value(key);
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        rows << ChannelRow{key.toUpper(), intVal(o, QStringLiteral("sent")), intVal(o, QStringLiteral("responded")),
                           intVal(o, QStringLiteral("paid"))};
    }
    return rows;
}

std::optional<QString> funnelLine(const QJsonObject &funnel)
{
    // A funnel with at least one key still gives a line, with missing counts as 0: {"sent": 10}
    // shows 10, 0 and 0.
    if (funnel.isEmpty())
        return std::nullopt;
    return QStringLiteral("Воронка: отправлено %1 → ответили %2 → оплатили %3")
        .arg(intVal(funnel, QStringLiteral("sent")))
        .arg(intVal(funnel, QStringLiteral("responded")))
        .arg(intVal(funnel, QStringLiteral("paid")));
}

QString actionLabel(const QString &action)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("send_message"), QStringLiteral("Сообщение")},
        {QStringLiteral("response_detected"), QStringLiteral("Ответила")},
        {QStringLiteral("payment_found"), QStringLiteral("Оплата найдена")},
        {QStringLiteral("payment_confirm_externally"), QStringLiteral("Оплата подтверждена")},
        {QStringLiteral("payment_confirmed_externally"), QStringLiteral("Оплата подтверждена")},
        {QStringLiteral("escalated"), QStringLiteral("Эскалация")},
        {QStringLiteral("precheck_no_whatsapp"), QStringLiteral("Нет WhatsApp")},
        {QStringLiteral("skipped_quiet_hours"), QStringLiteral("Тихие часы")},
        {QStringLiteral("manual_contact"), QStringLiteral("Ручной контакт")},
        {QStringLiteral("payment_in_progress"), QStringLiteral("Оплата в процессе")},
    };
    // An action without an entry shows its raw name, so a new server action stays visible in the
    // log.
    return labels.value(action, action);
}

LogRow logRow(const QJsonObject &entry)
{
    LogRow row;
    row.time = nyufaTimeOf(textOf(entry, QStringLiteral("createdAt")));
    row.action = actionLabel(textOf(entry, QStringLiteral("action")).value_or(QString()));
    // A missing cluster becomes an empty object, so both lookups below fail and the dash is shown.
    const QJsonObject cluster = objectOf(entry, QStringLiteral("cluster"));
    if (const auto name = textOf(cluster, QStringLiteral("resolvedName")))
        row.person = *name;
    else if (const auto phone = textOf(cluster, QStringLiteral("resolvedPhone")))
        row.person = *phone;
    else
        row.person = QStringLiteral("—");
    row.status = textOf(entry, QStringLiteral("status")).value_or(QString());
    row.success = row.status == QLatin1String("success");
    return row;
}

} // namespace Robot
