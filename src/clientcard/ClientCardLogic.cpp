/*
 * Derives display values, Russian labels and cleaned-up texts from client records, payments,
 * events and channels. The functions keep no state of their own and work from their arguments.
 * Header values prefer the loaded bundle and fall back to the client, field by field, so a card
 * can be drawn before the bundle arrives. A missing result is an empty string or an absent
 * optional, and callers have to tell these apart.
 */
#include "clientcard/ClientCardLogic.h"

#include "base/Money.h"
#include "base/TextFold.h"

#include <QLocale>
#include <QTime>

namespace ClientCard {

namespace {

QString orEmpty(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

} // namespace

QSet<QString> initialCollapsed()
{
    return {QStringLiteral("Зацепки"), QStringLiteral("Платежи"), QStringLiteral("Задачи"),
            QStringLiteral("Теги"), QStringLiteral("Офферы и счета"), QStringLiteral("Работа системы")};
}

QString displayName(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle)
{
    // Each name falls back separately, and a present but empty bundle value still wins. With an
    // empty first name in the bundle and "Anna" in the client, only the last name is shown;
    // client.displayName() steps in when both come out empty.
    const QString first = (bundle && bundle->firstName) ? *bundle->firstName : orEmpty(client.firstName);
    const QString last = (bundle && bundle->lastName) ? *bundle->lastName : orEmpty(client.lastName);
    QStringList parts;
    if (!first.isEmpty())
        parts << first;
    if (!last.isEmpty())
        parts << last;
    const QString joined = parts.join(QLatin1Char(' '));
    return joined.isEmpty() ? client.displayName() : joined;
}

QString lastName(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle)
{
    if (bundle && bundle->lastName)
        return *bundle->lastName;
    return orEmpty(client.lastName);
}

std::optional<QString> nick(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle)
{
    // Presence decides, not content: an empty nick in the bundle hides the client's.
    if (bundle && bundle->unick)
        return bundle->unick;
    return client.unick;
}

bool isFavorite(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle)
{
    // The bundle's tags replace the client's and are not merged with them, so a loaded bundle
    // without the tag means false even if the client still lists it.
    const QStringList tags = bundle ? bundle->tags : client.tags.value_or(QStringList());
    return tags.contains(kFavoriteTag);
}

bool isDeferred(const std::optional<Api::ClientBundle> &bundle)
{
    // Before the bundle is loaded the answer is false; the client's own tags are not consulted.
    return bundle && bundle->tags.contains(kDeferredTag);
}

std::optional<QString> clientEmail(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle)
{
    if (bundle && bundle->email)
        return bundle->email;
    return client.email;
}

std::optional<QString> clientPhone(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle)
{
    // The emptiness check must come first, because first() may not be called on an empty list.
    if (bundle && !bundle->phones.isEmpty())
        return bundle->phones.first();
    return client.phone;
}

QString statusLabel(const std::optional<Api::ClientBundle> &bundle)
{
    const QString status = bundle ? orEmpty(bundle->customerStatus) : QString();
    // This comparison is case-sensitive, unlike the one for VIP: "Prospect" would be returned as
    // it stands.
    if (status.isEmpty() || status == QLatin1String("prospect"))
        return QStringLiteral("Клиент");
    if (status.toUpper() == QLatin1String("VIP"))
        return QStringLiteral("VIP");
    return status;
}

double lifetimeValue(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle)
{
    // A loaded value of zero counts as known and does not fall back to the client's.
    if (bundle)
        return bundle->ltv;
    return client.ltv.value_or(0);
}

QString paymentsSummary(const QList<Api::ClientPagePayment> &payments)
{
    double sum = 0;
    int paid = 0;
    for (const auto &p : payments) {
        if (p.status == QLatin1String("succeeded") || p.status == QLatin1String("paid")) {
            // Only roubles are added up: a sum of mixed currencies means nothing.
            if (p.currency.isEmpty() || p.currency.compare(QLatin1String("RUB"), Qt::CaseInsensitive) == 0)
                sum += p.amount;
            // Paid payments count in any currency, though the sum skips foreign ones. A paid 100
            // RUB, a paid 50 USD and a pending 30 RUB give a sum of 100 and "2 из 3".
            ++paid;
        }
    }
    return Lumera::rub(sum) + QStringLiteral(" · ") + QString::number(paid) + QStringLiteral(" из ")
        + QString::number(payments.size()) + QStringLiteral(" оплачено");
}

QString shortId(const QString &id)
{
    // For example, "ab-12cd-ef34" becomes "ab12cdef34" and then "AB12CD"; an id with fewer
    // characters is returned whole.
    QString compact = id;
    compact.remove(QLatin1Char('-'));
    return compact.left(6).toUpper();
}

std::optional<QString> normalizedTag(const QString &typed)
{
    QString tag = Lumera::trimSpacesAndTabs(typed);
    // Only one mark is dropped: "#vip" gives "vip", "##vip" gives "#vip", and a lone "#" gives no
    // tag.
    if (tag.startsWith(QLatin1Char('#')))
        tag.remove(0, 1);
    if (tag.isEmpty())
        return std::nullopt;
    return tag;
}

std::optional<QString> trimmedMessage(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool hasText(const QString &typed)
{
    return !Lumera::trimSpacesAndTabs(typed).isEmpty();
}

QList<DayGroup> groupByDay(const QList<Models::ClientEvent> &events)
{
    QList<DayGroup> groups;
    // Maps a day to its position in groups, so events of one day join even when others stand
    // between them: days 5, 4, 5 give two groups, the first with two events. A position stays
    // valid when append moves the list's storage, which a pointer would not.
    QHash<QDate, qsizetype> indexOfDay;
    for (const auto &event : events) {
        // The local date decides the group: in a UTC+3 zone, an event at 22:30 UTC belongs to the
        // next day.
        const QDate day = event.at.toLocalTime().date();
        const auto found = indexOfDay.constFind(day);
        if (found != indexOfDay.cend()) {
            groups[*found].events.append(event);
            continue;
        }
        // Has to run before the append, while size() still equals the index the new group will
        // get.
        indexOfDay.insert(day, groups.size());
        groups.append(DayGroup{day.startOfDay(), {event}});
    }
    return groups;
}

QString dayLabel(const QDate &day, const QDate &today)
{
    if (day == today)
        return QStringLiteral("Сегодня");
    // Tested before the year, so 31 December seen on 1 January reads "Вчера" and not a full date.
    if (day == today.addDays(-1))
        return QStringLiteral("Вчера");
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    if (day.year() == today.year())
        return ru.toString(day, QStringLiteral("d MMMM"));
    return ru.toString(day, QStringLiteral("d MMMM yyyy"));
}

std::optional<QString> historyMoreLabel(int total, int shown)
{
    if (shown >= total)
        return std::nullopt;
    // Both numbers in the label refer to what remains, not to the total. With 100 entries and 20
    // shown it offers 50 out of 80; with 70 shown it offers 30 out of 30.
    const int rest = total - shown;
    return QStringLiteral("Показать ещё ") + QString::number(std::min(rest, kHistoryPageStep))
        + QStringLiteral(" из ") + QString::number(rest);
}

bool isFullRow(Models::ClientEventKind kind)
{
    // Works by exclusion, so a kind added to the enum later gets a full row unless it is listed
    // here.
    return kind != Models::ClientEventKind::activity && kind != Models::ClientEventKind::unknown;
}

Accent accentOf(Models::ClientEventKind kind)
{
    switch (kind) {
    case Models::ClientEventKind::paymentSuccess:
        return Accent::green;
    case Models::ClientEventKind::paymentFailed:
        return Accent::red;
    default:
        return Accent::none;
    }
}

QString chatLabelOf(const Models::ClientEvent &event)
{
    if (event.instanceLabel)
        return *event.instanceLabel;
    return orEmpty(event.channel);
}

QString normalizedDialogId(const QString &threadId)
{
    // The closing colon is part of each prefix, so an id already in the long form does not match
    // and calling this twice changes nothing more.
    QString id = threadId;
    if (id.startsWith(QLatin1String("ext:wa:")))
        return id.replace(QLatin1String("ext:wa:"), QLatin1String("ext:whatsapp:"));
    if (id.startsWith(QLatin1String("ext:tg:")))
        return id.replace(QLatin1String("ext:tg:"), QLatin1String("ext:telegram:"));
    return id;
}

QString channelSymbol(const QString &instance)
{
    // The match is case-sensitive, so "T1" and an empty key both end up with the envelope.
    if (instance.startsWith(QLatin1Char('t')))
        return QStringLiteral("paperplane.fill");
    if (instance.startsWith(QLatin1Char('w')))
        return QStringLiteral("bubble.left.fill");
    return QStringLiteral("envelope.fill");
}

QString channelName(const Api::ClientChannel &channel)
{
    return channel.label.isEmpty() ? channel.instance : channel.label;
}

QString channelTooltip(const Api::ClientChannel &channel)
{
    return channelName(channel)
        + (channel.existingThread ? QStringLiteral(" · открыть диалог") : QStringLiteral(" · диалога ещё нет"));
}

int existingDialogs(const QList<Api::ClientChannel> &channels)
{
    return int(std::count_if(channels.begin(), channels.end(), [](const auto &c) { return c.existingThread; }));
}

} // namespace ClientCard
