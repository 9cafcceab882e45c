/*
 * Turns the message centre's records into what its cards and titles display: verdict colours,
 * Moscow times, web addresses, chart scale and labels, and the Russian lines of text. The
 * functions keep no state beyond constant tables and feed one another: commsAgo supplies rows of
 * numberRows, channelsLine goes into stateLine, and commsRouteOrder drives sourceGroups. A path
 * from clientPath can go to commsOpenWeb, which has commsWebUrl check it before the browser gets
 * it. Input that does not read gives an absent value, a dash or the raw text, not an error.
 */
#include "comms/CommsFormat.h"

#include "api/Api.h"
#include "base/Clock.h"
#include "base/MoscowTime.h"
#include "base/PercentEncoding.h"
#include "platform/ExternalUrl.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace Comms {

QColor commsGreen() { return QColor(22, 163, 74); }
QColor commsYellow() { return QColor(217, 119, 6); }
QColor commsRed() { return QColor(220, 38, 38); }
QColor commsGrey() { return QColor(156, 163, 175); }
QColor commsDarkBar() { return QColor(17, 24, 39); }
QColor commsLightBar() { return QColor(147, 197, 253); }

QColor commsColor(const QString &level)
{
    if (level == QLatin1String("green"))
        return commsGreen();
    if (level == QLatin1String("yellow"))
        return commsYellow();
    if (level == QLatin1String("red"))
        return commsRed();
    return commsGrey();
}

QString commsTime(const std::optional<QString> &iso)
{
    const auto date = Api::parseISO(iso);
    if (!date)
        return QStringLiteral("—");
    const QDateTime msk = Lumera::Msk::toMoscow(*date);
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // Both sides are compared as Moscow days, not as days of the computer's own zone: 22:30 UTC on
    // 1 May is already 01:30 on 2 May in Moscow.
    if (Lumera::Msk::dayString(*date) == Lumera::Msk::dayString(Lumera::now()))
        return msk.toString(QStringLiteral("HH:mm"));
    // The Russian locale is named outright so that the month is written in Russian whatever the
    // system language is.
    return ru.toString(msk, QStringLiteral("d MMM, HH:mm"));
}

std::optional<QString> commsAgo(const std::optional<QString> &iso)
{
    const auto date = Api::parseISO(iso);
    if (!date)
        return std::nullopt;
    // Whole minutes since the moment. A time in the future gives zero or less and so falls under
    // "только что", as do the first 59 seconds.
    const qint64 m = date->msecsTo(Lumera::now()) / 1000 / 60; // cut toward zero
    if (m <= 0)
        return QStringLiteral("только что");
    if (m < 60)
        return QStringLiteral("%1 мин назад").arg(m);
    if (m < 1440)
        return QStringLiteral("%1 ч %2 мин назад").arg(m / 60).arg(m % 60);
    // Days, then the hours left over, with the minutes dropped: 1500 minutes give 1500 / 1440 = 1
    // day and (1500 / 60) % 24 = 1 hour.
    return QStringLiteral("%1 дн %2 ч назад").arg(m / 1440).arg((m / 60) % 24);
}

std::optional<QUrl> commsWebUrl(const QString &path)
{
    // An empty path is the school's own address. Otherwise "/x" only:
    // ".evil.example" or "@evil.example/x" would change the host once glued
    // to the base, "//evil.example" reads as another host.
    if (path.isEmpty()) {
        const QUrl base(Api::baseURL(), QUrl::StrictMode);
        // Strict parsing alone also accepts a relative address, so a scheme and a host are
        // required before the base is returned.
        if (!base.isValid() || base.isRelative() || base.host().isEmpty())
            return std::nullopt;
        return base;
    }
    // The backslash form is refused along with "//" because browsers read a backslash in a web
    // address as a slash.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//"))
        || path.startsWith(QLatin1String("/\\")))
        return std::nullopt;
    const QUrl base(Api::baseURL(), QUrl::StrictMode);
    const QUrl url(Api::baseURL() + path, QUrl::StrictMode);
    // The glued address is parsed again and must keep the base's host, scheme and port, so the
    // prefix checks above are not the only thing that holds the page on the same server.
    if (!url.isValid() || !base.isValid() || url.host() != base.host() || url.scheme() != base.scheme()
        || url.port() != base.port())
        return std::nullopt;
    return url;
}

void commsOpenWeb(const QString &path)
{
    if (const auto url = commsWebUrl(path))
        Platform::openExternal(*url);
}

const QList<CommsPeriodOption> &commsPeriods()
{
    // Built once and returned by reference. CommsHeader makes its chips from this list and turns a
    // chip index back into an id through it, so the order here is the order of the chips.
    static const QList<CommsPeriodOption> periods{
        {QStringLiteral("today"), QStringLiteral("Сегодня")},
        {QStringLiteral("yesterday"), QStringLiteral("Вчера")},
        {QStringLiteral("week"), QStringLiteral("7 дней")},
        {QStringLiteral("month"), QStringLiteral("30 дней")},
    };
    return periods;
}

const QList<CommsRouteOption> &commsRouteOrder()
{
    static const QList<CommsRouteOption> routes{
        {QStringLiteral("queue"), QStringLiteral("Через очередь Центра связи")},
        {QStringLiteral("own"), QStringLiteral("Свой график — мимо очереди")},
        {QStringLiteral("instant"), QStringLiteral("Сразу, без очереди")},
        {QStringLiteral("phone"), QStringLiteral("Мимо CRM")},
    };
    return routes;
}

QString channelsLine(const CommsSource &source)
{
    QStringList parts;
    for (auto it = source.byChannel.begin(); it != source.byChannel.end(); ++it)
        parts.append(it.key() + QLatin1Char(' ') + QString::number(it.value()));
    // Sorting the finished strings makes the line independent of the order in which the container
    // yields its channels.
    std::sort(parts.begin(), parts.end()); // code-point order
    return parts.join(QStringLiteral(" · "));
}

// The state comes first, then the queue, the channels and the failures; counts below 1 and an
// empty channel list leave no part and no stray separator.
QString stateLine(const CommsSource &source)
{
    QStringList parts{source.state};
    if (source.queued >= 1)
        parts.append(QStringLiteral("ждут сегодня: %1").arg(source.queued));
    const QString channels = channelsLine(source);
    if (!channels.isEmpty())
        parts.append(channels);
    if (source.failed >= 1)
        parts.append(QStringLiteral("не ушло: %1").arg(source.failed));
    return parts.join(QStringLiteral(" · "));
}

// Goes through the sources once per route, which keeps their given order inside a group. A source
// whose route is not in the commsRouteOrder table lands in no group.
QList<QPair<CommsRouteOption, QList<CommsSource>>> sourceGroups(const QList<CommsSource> &sources)
{
    QList<QPair<CommsRouteOption, QList<CommsSource>>> groups;
    for (const CommsRouteOption &route : commsRouteOrder()) {
        QList<CommsSource> members;
        for (const CommsSource &s : sources)
            if (s.route == route.id)
                members.append(s);
        if (!members.isEmpty())
            groups.append({route, members});
    }
    return groups;
}

QString emptyNumbersText(const CommsChannel &channel)
{
    if (channel.level == QLatin1String("grey"))
        return QStringLiteral("Канал не подключён.");
    return QStringLiteral("Номеров нет — канал работает без отдельных трубок.");
}

std::optional<QString> reconnectLine(const CommsNumber &number)
{
    if (!number.reconnectsToday || *number.reconnectsToday < 13)
        return std::nullopt;
    return QStringLiteral("переподключалась сегодня: %1").arg(*number.reconnectsToday);
}

QColor reconnectColor(qint64 count)
{
    // Yellow up to and including 30, red from 31; reconnectLine gives no text below 13, so yellow
    // goes with 13 to 30 there.
    return count <= 30 ? commsYellow() : commsRed();
}

// The scale is the tallest single bar, sent or inbound, not the sum of the two: buckets of 4 sent
// with 9 inbound and 7 sent with 2 inbound give 9. It never drops below 1, so barHeight can divide
// by it even for an empty chart.
double chartMaxValue(const CommsChart &chart)
{
    double max = 0;
    for (const CommsBucket &b : chart.buckets)
        max = std::max({max, double(b.sent), double(b.inbound)});
    return max <= 1 ? 1.0 : max;
}

double barHeight(qint64 count, double maxValue)
{
    if (count <= 0)
        return 0;
    // With a maximum of 200, a count of 100 gives 55, while a count of 1 would give 0.55 and is
    // raised to 2 so that it stays visible. The maximum must be above zero, which chartMaxValue
    // ensures.
    return std::max(double(count) / maxValue * 110.0, 2.0);
}

namespace {

// An optional sign, then digits only, within 64 bits.
std::optional<qint64> decimal(const QString &text)
{
    const bool sign = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
    const QString digits = text.mid(sign ? 1 : 0);
    if (digits.isEmpty())
        return std::nullopt;
    // Checked by hand because toLongLong would also take surrounding spaces and a second sign.
    for (const QChar c : digits)
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    // Digits alone can still fail here when the number does not fit 64 bits.
    if (!ok)
        return std::nullopt;
    return text.startsWith(QLatin1Char('-')) ? -v : v;
}

} // namespace

// Picks the text under a column, or an empty string where a label would crowd its neighbours. Day
// charts read the key as three parts joined by hyphens, other charts use the key's last two
// characters.
QString bucketLabel(const CommsChart &chart, const CommsBucket &bucket)
{
    if (chart.bucket == QLatin1String("day")) {
        const QStringList pieces = bucket.key.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (pieces.size() != 3)
            return bucket.key;
        const QString &day = pieces[2];
        // Up to 10 columns are each labelled; beyond that only days divisible by 5 are. In a
        // 30-day chart "2024-05-15" gives "15.05" and "2024-05-16" gives nothing. A day that is
        // not a number keeps its label.
        if (chart.buckets.size() > 10) {
            if (const auto n = decimal(day); n && *n % 5 != 0)
                return QString();
        }
        return day + QLatin1Char('.') + pieces[1];
    }
    const QString tail = bucket.key.right(2);
    if (tail.isEmpty())
        return QString();
    const auto n = decimal(tail);
    // Every third hour is labelled: "09" stays "09", "10" gives nothing. Here a tail that is not a
    // number gives nothing too, unlike in the day branch.
    return n && *n % 3 == 0 ? tail : QString();
}

QString chartTitle(const CommsPeriod &period)
{
    if (period.key == QLatin1String("today") || period.key == QLatin1String("yesterday"))
        return QStringLiteral("Сообщения по часам");
    return QStringLiteral("Сообщения ") + period.word;
}

QString statusHuman(const QString &status)
{
    static const QList<QPair<QString, QString>> words{
        {QStringLiteral("sent"), QStringLiteral("отправлено")},
        {QStringLiteral("delivered"), QStringLiteral("доставлено")},
        {QStringLiteral("read"), QStringLiteral("прочитано")},
        {QStringLiteral("failed"), QStringLiteral("не ушло")},
        {QStringLiteral("pending"), QStringLiteral("ждёт отправки")},
        {QStringLiteral("partial"), QStringLiteral("частично")},
    };
    for (const auto &w : words)
        if (w.first == status)
            return w.second;
    // A status outside the table is shown as it came, so a new one stays visible on screen.
    return status;
}

QString historyDotLevel(const QString &status)
{
    if (status == QLatin1String("failed"))
        return QStringLiteral("red");
    if (status == QLatin1String("pending"))
        return QStringLiteral("yellow");
    return QStringLiteral("green");
}

QString metaLine(const CommsHistory &item, const QString &channelKey)
{
    QStringList parts;
    if (!item.sourceLabel.isEmpty())
        parts.append(item.sourceLabel);
    if (item.toPhone && !item.toPhone->isEmpty())
        parts.append((channelKey == QLatin1String("email") ? QStringLiteral("→ на ") : QStringLiteral("→ "))
                     + *item.toPhone);
    return parts.join(QStringLiteral(" · "));
}

// Encoding the id keeps a slash or question mark inside it from changing the path. The result
// starts with a single slash, as commsWebUrl requires.
QString clientPath(const QString &clientId)
{
    return QStringLiteral("/admin/clients/") + Lumera::encodePathSegment(clientId);
}

// The first four rows are always present, zeros included; the later ones appear only when they
// have something to tell. The word names the period and completes the sent and inbound captions.
QList<QPair<QString, QString>> numberRows(const CommsNumber &n, const QString &word)
{
    QList<QPair<QString, QString>> rows;
    rows.append({QStringLiteral("Ушло ") + word, QString::number(n.sent)});
    // The automatic share is derived, not received: 10 sent with 4 manual gives 6. It is held at
    // zero if manual exceeds sent.
    rows.append({QStringLiteral("из них автоматом"), QString::number(std::max<qint64>(n.sent - n.manual, 0))});
    rows.append({QStringLiteral("из них администраторы"), QString::number(n.manual)});
    rows.append({QStringLiteral("Входящих ") + word, QString::number(n.inbound)});
    if (n.queued && *n.queued > 0)
        rows.append({QStringLiteral("Ждут в очереди"), QString::number(*n.queued)});
    if (n.failed > 0)
        rows.append({QStringLiteral("Не ушло"), QString::number(n.failed)});
    if (const auto ago = commsAgo(n.lastDeliveredAt))
        rows.append({QStringLiteral("Последнее доставленное"), *ago});
    if (const auto ago = commsAgo(n.lastOutAt))
        rows.append({QStringLiteral("Последнее отправленное"), *ago});
    if (n.reconnectsToday) {
        QString value = QString::number(*n.reconnectsToday);
        if (const auto ago = commsAgo(n.lastReconnectAt))
            value += QStringLiteral(" · ") + *ago;
        rows.append({QStringLiteral("Переподключений сегодня"), value});
    }
    // Unlike the commsAgo rows above, which vanish when their time does not read, this one stays
    // and shows a dash.
    if (n.lastInAt)
        rows.append({QStringLiteral("Последнее входящее"), commsTime(n.lastInAt)});
    return rows;
}

QString numberTitle(const CommsNumber &number)
{
    return number.phone && !number.phone->isEmpty() ? *number.phone : number.name;
}

QString screenWord(const std::optional<CommsDetailData> &data)
{
    return data ? data->period.word : QStringLiteral("сегодня");
}

// Until the details arrive the title is the label of the channel that was opened; after that the
// number wins over the channel, if the details are about a number.
QString screenTitle(const CommsChannel &opened, const std::optional<CommsDetailData> &data)
{
    if (!data)
        return opened.label;
    if (data->number)
        return numberTitle(*data->number);
    return data->channel.label;
}

QString screenSubtitle(const CommsChannel &opened, const std::optional<CommsDetailData> &data)
{
    QStringList parts{QStringLiteral("Центр связи"), opened.label};
    if (data) {
        if (data->number) {
            if (data->number->whereInfo && !data->number->whereInfo->text().isEmpty())
                parts.append(data->number->whereInfo->text());
        } else {
            parts.append(data->channel.headline);
        }
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace Comms
