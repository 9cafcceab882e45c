// The communications centre: every channel, number, source and robot of the
// sample school for a period, and the detail of one channel (chart, senders,
// history, failures). Counts grow with the clock, so the screens' 15-second
// poll shows movement; the clients named are the school's own.
#include "Routes.h"
#include "SampleSchool.h"
#include "School.h"

#include <QJsonArray>
#include <QTimeZone>

namespace Demo {

namespace {

// Computes the figures of the communications screens on request from fixed tables, the Moscow time
// of day and a hash of texts. Both handlers first turn the period key into a Period; channelJson
// and numberJson then scale a channel's daily volume through sentIn. The overview handler adds
// sources and robots, while detail adds a chart, senders, history and failures for one channel.
// ticksToday makes figures move between polls, and hashOf gives variation that stays put. An
// unknown period gives 400, and an unknown channel or number 404.
QTimeZone moscow()
{
    // The zone is invalid where the system has no data for it, and the system's own zone is then
    // used.
    const QTimeZone z("Europe/Moscow");
    return z.isValid() ? z : QTimeZone::systemTimeZone();
}

// For week and month, days counts today as well: 7 means today and the six days before it. The
// four texts are sent to the client as they are, and sentIn also compares the key.
struct Period {
    QString key, label, word, shortName;
    int days;     // days covered
    int dayShift; // 1 for yesterday
};

// An absent period parameter counts as today. Other unknown keys give nullopt, which both handlers
// answer with 400.
std::optional<Period> periodOf(const QString &key)
{
    if (key == QLatin1String("today") || key.isEmpty())
        return Period{"today", "Сегодня", "сегодня", "сег.", 1, 0};
    if (key == QLatin1String("yesterday"))
        return Period{"yesterday", "Вчера", "вчера", "вчера", 1, 1};
    if (key == QLatin1String("week"))
        return Period{"week", "7 дней", "за 7 дней", "7 дн", 7, 0};
    if (key == QLatin1String("month"))
        return Period{"month", "30 дней", "за 30 дней", "30 дн", 30, 0};
    return std::nullopt;
}

QJsonObject periodJson(const Period &p)
{
    return {{"key", p.key}, {"label", p.label}, {"word", p.word}, {"short", p.shortName}};
}

QString iso(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Ticks of 15 seconds since the start of the Moscow day: the "live" part.
qint64 ticksToday()
{
    const QDateTime now = QDateTime::currentDateTimeUtc().toTimeZone(moscow());
    // The division drops the started tick, so a full day has 5760 ticks, noon is tick 2880, and
    // the count starts again from 0 at Moscow midnight.
    return now.time().msecsSinceStartOfDay() / 15000;
}

// A stable pseudo-random number of a text.
quint32 hashOf(const QString &text)
{
    // The arithmetic is unsigned, so overflow wraps in a defined way. Qt's own qHash is seeded per
    // process by default and would give other figures after a restart.
    quint32 h = 2166136261u;
    for (const QChar c : text)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

// Null and "" differ here. phone, detail, app and op may be null, and numberJson then leaves their
// key out. device and holder are read through the pointer, so they must be "" when there is
// nothing to show.
struct NumberSpec {
    const char *id, *code, *name, *phone, *level, *headline, *device, *holder, *app, *op;
    // The weights of a channel's numbers add up to 10, as in 5 + 3 + 2 for WhatsApp, so that
    // together they account for the channel's volume.
    int weight;      // share of the channel's messages, in tenths
    int reconnects;  // today
    const char *detail;
};

// note may be null and numbers may be empty, as for Telegram, which has volume but no numbers of
// its own. A perDay of 0 stands for a channel that is not in use.
struct ChannelSpec {
    const char *key, *label, *level, *headline, *note;
    int perDay;      // messages sent on a day
    int inboundPct;  // received, as a share of sent
    QList<NumberSpec> numbers;
};

const QList<ChannelSpec> &channelSpecs()
{
    // Built once on the first call and alive until the program ends, so references and pointers
    // into it stay valid. The order matters: sourcesJson takes the first three entries by index as
    // WhatsApp, MAX and Telegram.
    static const QList<ChannelSpec> specs{
        {"whatsapp", "WhatsApp", "green", "Все номера на связи", "Три трубки в офисе; очередь раздаёт сообщения по кругу.",
         420, 60,
         {{"wa-1", "wa1", "Основной", "+7 915 200-11-01", "green", "на связи", "Redmi Note 12", "Офис, стол 1",
           "WhatsApp Business", "МТС", 5, 2, nullptr},
          {"wa-2", "wa2", "Продажи", "+7 915 200-11-02", "green", "на связи", "iPhone 12", "Мария К.", "WhatsApp", "Билайн",
           3, 0, nullptr},
          {"wa-3", "wa3", "Кураторы", "+7 915 200-11-03", "yellow", "медленно доставляет", "Galaxy A52", "Офис, стол 3",
           nullptr, nullptr, 2, 17, "Доставка дольше 5 минут в последний час"}}},
        {"max", "MAX", "yellow", "Один номер переподключается", nullptr, 120, 45,
         {{"max-1", "mx1", "MAX офис", "+7 916 300-22-01", "yellow", "переподключается", "Redmi 10", "Офис, стол 2", "MAX",
           "МегаФон", 10, 34, nullptr}}},
        {"telegram", "Telegram", "green", "Бот работает", "Бот школы; отдельных трубок нет.", 260, 30, {}},
        {"email", "Почта", "green", "Письма уходят", nullptr, 180, 0,
         {{"mail-1", "smtp", "Рассылка", nullptr, "green", "работает", "", "", nullptr, nullptr, 10, 0, nullptr}}},
        {"push", "Пуши", "grey", "Не подключён", nullptr, 0, 0, {}},
    };
    return specs;
}

// Messages of a channel in the period: whole past days plus today's share so far.
qint64 sentIn(const ChannelSpec &c, const Period &p)
{
    // Without this exit a channel that is not in use would still show the small additions made
    // below.
    if (c.perDay == 0)
        return 0;
    // The share of the day gone by, plus 0 to 6 that changes with the tick. For WhatsApp at noon:
    // 420 * 2880 / 5760 = 210, and 2880 % 7 = 3, so 213.
    const qint64 today = c.perDay * ticksToday() / 5760 + ticksToday() % 7;
    // Yesterday is over, so it gets the full daily volume and an addition of 0 to 39 that depends
    // only on the channel's key and does not move between polls.
    if (p.key == QLatin1String("yesterday"))
        return c.perDay + hashOf(QString::fromLatin1(c.key)) % 40;
    if (p.days == 1)
        return today;
    // For a week of WhatsApp at noon: 213 for today, 420 * 6 = 2520 for the days before, and a
    // fixed addition of 0 to 89.
    return today + qint64(c.perDay) * (p.days - 1) + hashOf(QString::fromLatin1(c.key)) % 90;
}

QJsonObject numberJson(const ChannelSpec &c, const NumberSpec &n, const Period &p)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Rounded down per number, so the numbers can fall a little short of the channel's total: 213
    // gives 106, 63 and 42, which is 211.
    const qint64 sent = sentIn(c, p) * n.weight / 10;
    const qint64 manual = sent / 6;
    // The level drives several fields: yellow brings failures and a queue, and grey means not
    // connected. The last-message times are a fixed distance back from now, taken from the hash of
    // the id, so they move along with the clock; lastOutAt lies 40 to 339 seconds back.
    QJsonObject o{{"id", n.id},
                  {"code", n.code},
                  {"name", n.name},
                  {"connected", QString::fromLatin1(n.level) != QLatin1String("grey")},
                  {"level", n.level},
                  {"headline", n.headline},
                  {"sent", sent},
                  {"inbound", sent * c.inboundPct / 100},
                  {"nyufa", sent / 3},
                  {"tarvel", sent / 5},
                  {"manual", manual},
                  {"failed", QString::fromLatin1(n.level) == QLatin1String("yellow") ? 3 : 0},
                  {"queued", QString::fromLatin1(n.level) == QLatin1String("yellow") ? qint64(4 + ticksToday() % 5)
                                                                                     : qint64(0)},
                  {"lastOutAt", iso(now.addSecs(-(40 + qint64(hashOf(n.id) % 300))))},
                  {"lastInAt", iso(now.addSecs(-(600 + qint64(hashOf(n.id) % 3000))))},
                  {"lastDeliveredAt", iso(now.addSecs(-(90 + qint64(hashOf(n.id) % 600))))},
                  {"lastConnectedAt", iso(now.addSecs(-3 * 3600))},
                  {"reconnectsToday", n.reconnects},
                  {"reconnectsYesterday", n.reconnects / 2},
                  {"lastReconnectAt", iso(now.addSecs(-(n.reconnects ? 1500 : 20 * 3600)))}};
    if (n.phone)
        o.insert("phone", n.phone);
    if (n.detail)
        o.insert("detail", n.detail);
    // Tests the first character of each text. When both are empty, as for the mail sender, the
    // where object is left out.
    if (*n.device || *n.holder) {
        QJsonObject where{{"device", n.device}, {"holder", n.holder}};
        if (n.app)
            where.insert("app", n.app);
        if (n.op)
            where.insert("operator", n.op);
        o.insert("where", where);
    }
    return o;
}

QJsonObject channelJson(const ChannelSpec &c, const Period &p)
{
    QJsonArray numbers;
    qint64 queued = 0, failed = 0, working = 0;
    // The queued and failed totals are summed from the numbers' own JSON, so they agree with the
    // rows. A channel without numbers has zeros there, even if it sends.
    for (const NumberSpec &n : c.numbers) {
        const QJsonObject o = numberJson(c, n, p);
        numbers.append(o);
        queued += o.value("queued").toInteger();
        failed += o.value("failed").toInteger();
        working += QString::fromLatin1(n.level) == QLatin1String("grey") ? 0 : 1;
    }
    // Taken from the channel and not summed from its numbers, so rounding does not eat into it.
    // Automated is the remainder after manual, so the two add up exactly: 213 splits into 178 and
    // 35.
    const qint64 sent = sentIn(c, p);
    QJsonObject o{{"key", c.key},
                  {"label", c.label},
                  {"level", c.level},
                  {"headline", c.headline},
                  {"numbers", numbers},
                  {"totals", QJsonObject{{"units", c.numbers.size()},
                                         {"working", working},
                                         {"sent", sent},
                                         {"automated", sent - sent / 6},
                                         {"manual", sent / 6},
                                         {"inbound", sent * c.inboundPct / 100},
                                         {"failed", failed},
                                         {"queued", queued}}}};
    if (c.note)
        o.insert("note", c.note);
    return o;
}

// Returns the sources and writes the sum of their messages to total, which must not be null; its
// earlier value is overwritten.
QJsonArray sourcesJson(const Period &p, qint64 *total)
{
    struct SourceSpec {
        const char *key, *label, *what, *route, *level, *status, *state, *word, *link;
        int share; // of WhatsApp's volume, in percent
        QStringList limits;
    };
    // The shares add up to 100, so the sources together account for the whole base, apart from
    // rounding. link may be null.
    static const QList<SourceSpec> specs{
        {"nyufa", "Нюфа — дожим", "Напоминания тем, кто не оплатил", "queue", "green", "работает", "работает по графику",
         "напоминание", "/admin/robots/nyufa", 35, {"Не чаще одного сообщения в день одной клиентке", "С 10:00 до 21:00 по Москве"}},
        {"tarvel", "Тарвел — активность", "Письма тем, кто давно не заходил в кабинет", "queue", "yellow", "ждёт очереди",
         "очередь растёт", "сообщение", "/admin/robots/tarvel", 20, {"Не больше 300 в день"}},
        {"curators", "Кураторы", "Ответы кураторов из диалогов", "instant", "green", "работает", "работает", "ответ",
         nullptr, 25, {}},
        {"marathon", "Марафон", "Задания дня участницам марафона", "own", "green", "по графику", "следующая рассылка в 09:00",
         "рассылка", "/admin/marathon", 15, {"Раз в день в 09:00"}},
        {"phones", "Трубки напрямую", "Сообщения, набранные прямо на телефоне", "phone", "grey", "вне CRM",
         "считаются по трубкам", "сообщение", nullptr, 5, {}},
    };
    // The base is the volume of WhatsApp, MAX and Telegram together, and the shares are
    // percentages of that sum. E-mail is not part of it.
    const qint64 base = sentIn(channelSpecs()[0], p) + sentIn(channelSpecs()[1], p) + sentIn(channelSpecs()[2], p);
    QJsonArray out;
    *total = 0;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const SourceSpec &s : specs) {
        const qint64 sent = base * s.share / 100;
        *total += sent;
        // Telegram gets what the other two leave, so the three parts add up to sent in spite of
        // rounding: 101 gives 60, 15 and 26.
        QJsonObject byChannel{{"whatsapp", sent * 6 / 10}, {"max", sent * 15 / 100}};
        byChannel.insert("telegram", sent - byChannel.value("whatsapp").toInteger() - byChannel.value("max").toInteger());
        QJsonObject o{{"key", s.key},         {"label", s.label},   {"what", s.what},     {"route", s.route},
                      {"level", s.level},     {"status", s.status}, {"state", s.state},   {"sent", sent},
                      {"failed", QString::fromLatin1(s.level) == QLatin1String("yellow") ? 2 : 0},
                      {"byChannel", byChannel},
                      {"lastAt", iso(now.addSecs(-(60 + qint64(hashOf(s.key) % 900))))},
                      {"queued", QString::fromLatin1(s.route) == QLatin1String("queue") ? qint64(ticksToday() % 9) : qint64(0)},
                      {"limits", QJsonArray::fromStringList(s.limits)},
                      {"word", s.word}};
        if (s.link)
            o.insert("link", s.link);
        out.append(o);
    }
    return out;
}

// The same for all periods. The keys nyufa and tarvel also occur among the sources and the chart's
// senders, so a rename has to reach those places too.
QJsonArray robotsJson()
{
    return QJsonArray{
        QJsonObject{{"key", "nyufa"}, {"name", "Нюфа"}, {"what", "дожим неоплаченных"}, {"level", "green"},
                    {"status", "работает"}, {"link", "/admin/robots/nyufa"}},
        QJsonObject{{"key", "tarvel"}, {"name", "Тарвел"}, {"what", "активность в кабинете"}, {"level", "yellow"},
                    {"status", "отстаёт"}, {"detail", "Очередь больше обычного: письма уходят с задержкой до часа"},
                    {"link", "/admin/robots/tarvel"}},
        QJsonObject{{"key", "welcome"}, {"name", "Приветствие"}, {"what", "первое сообщение новой клиентке"},
                    {"level", "grey"}, {"status", "выключен"}, {"detail", ""}, {"link", "/admin/robots/welcome"}},
    };
}

// The trim removes the joining space when one of the two names is missing.
QString clientName(const QJsonObject &c)
{
    return (c.value("firstName").toString() + QLatin1Char(' ') + c.value("lastName").toString()).trimmed();
}

void overview(Call &c)
{
    const auto p = periodOf(c.query("period"));
    if (!p)
        return c.error(400, QStringLiteral("Неизвестный период"));
    QJsonArray channels;
    for (const ChannelSpec &spec : channelSpecs())
        channels.append(channelJson(spec, *p));
    // sourcesJson fills total, so it has to run as a statement of its own before the answer that
    // reads total is put together.
    qint64 total = 0;
    const QJsonArray sources = sourcesJson(*p, &total);
    // The status is fixed text, not derived from the channels. It names the reconnecting MAX
    // number and Tarvel's queue, so it has to be edited together with those table entries.
    c.json(QJsonObject{{"generatedAt", iso(QDateTime::currentDateTimeUtc())},
                       {"period", periodJson(*p)},
                       {"status", QJsonObject{{"level", "yellow"},
                                              {"headline", "Почти всё в порядке: MAX переподключается, очередь Тарвела растёт"}}},
                       {"channels", channels},
                       {"robots", robotsJson()},
                       {"sources", sources},
                       {"sourcesTotal", total}});
}

void detail(Call &c)
{
    const auto p = periodOf(c.query("period"));
    if (!p)
        return c.error(400, QStringLiteral("Неизвестный период"));
    const ChannelSpec *spec = nullptr;
    for (const ChannelSpec &s : channelSpecs())
        if (QString::fromLatin1(s.key) == c.params.value(0))
            spec = &s;
    if (!spec)
        return c.error(404, QStringLiteral("Канал не найден"));
    const QJsonObject channel = channelJson(*spec, *p);
    QJsonObject out{{"generatedAt", iso(QDateTime::currentDateTimeUtc())}, {"period", periodJson(*p)}, {"channel", channel}};
    double share = 1.0;
    // The route without a number has no second parameter, and value(1) then gives an empty string,
    // which means the whole channel.
    const QString numberId = c.params.value(1);
    if (!numberId.isEmpty()) {
        bool found = false;
        for (const NumberSpec &n : spec->numbers)
            if (QString::fromLatin1(n.id) == numberId) {
                out.insert("number", numberJson(*spec, n, *p));
                // Narrows the chart to the number's part of the channel; a weight of 3 gives 0.3.
                // The senders, and the history up to its cap, follow through sentTotal.
                share = n.weight / 10.0;
                found = true;
            }
        if (!found)
            return c.error(404, QStringLiteral("Номер не найден"));
    }

    // The chart: hours of the day, or days of the period.
    const QDateTime now = QDateTime::currentDateTimeUtc().toTimeZone(moscow());
    QJsonArray buckets;
    qint64 sentTotal = 0, inTotal = 0;
    const bool hourly = p->days == 1;
    // A single day is drawn as 24 hours, a longer period as one bucket per day.
    const int count = hourly ? 24 : p->days;
    for (int i = 0; i < count; ++i) {
        QString key;
        double weight;
        if (hourly) {
            const QDate day = now.date().addDays(-p->dayShift);
            // The day, a "T" and the hour padded to two digits, such as T09, so keys sort as text.
            key = day.toString("yyyy-MM-dd") + QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'));
            // Hours of today still to come stay in the chart with zero, so the axis keeps its 24
            // buckets.
            if (p->dayShift == 0 && i > now.time().hour())
                weight = 0;
            else
                weight = (i >= 9 && i <= 21) ? 1.0 + 0.5 * ((i * 7) % 5) : 0.15;
        } else {
            // Oldest first: with 7 buckets, i = 0 is six days ago and i = 6 is today.
            key = now.date().addDays(i - count + 1).toString("yyyy-MM-dd");
            // Hashing the date keeps a day's weight, between 0.6 and 1.3, the same on every poll.
            weight = 0.6 + 0.1 * (hashOf(key) % 8);
        }
        // Only the current hour, or today in a daily chart, gets the moving 0 to 4 on top;
        // yesterday has no such bucket. WhatsApp at 9 o'clock yesterday: 420 / 14 = 30, the weight
        // is 1 + 0.5 * (63 % 5) = 2.5, so 75. The conversion drops any fraction.
        const qint64 sent = qint64(spec->perDay / (hourly ? 14.0 : 1.0) * weight * share + ((hourly ? (p->dayShift == 0 && i == now.time().hour()) : i == count - 1) ? ticksToday() % 5 : 0));
        const qint64 inbound = sent * spec->inboundPct / 100;
        sentTotal += sent;
        inTotal += inbound;
        buckets.append(QJsonObject{{"key", key}, {"sent", sent}, {"inbound", inbound}});
    }
    out.insert("chart", QJsonObject{{"bucket", hourly ? "hour" : "day"},
                                    {"buckets", buckets},
                                    {"totals", QJsonObject{{"sent", sentTotal}, {"inbound", inTotal}}}});

    QJsonArray senders;
    if (sentTotal > 0) {
        // The four parts are built from remainders so that they add up to sentTotal: 100 gives 50,
        // 34, 11 and 5.
        const qint64 manual = sentTotal / 6;
        senders.append(QJsonObject{{"key", "nyufa"}, {"label", "Нюфа (робот)"}, {"n", sentTotal / 2}});
        senders.append(QJsonObject{{"key", "tarvel"}, {"label", "Тарвел (робот)"}, {"n", sentTotal - sentTotal / 2 - manual}});
        senders.append(QJsonObject{{"key", "admin-anna"}, {"label", "Анна (администратор)"}, {"n", manual - manual / 3}});
        senders.append(QJsonObject{{"key", "admin-olga"}, {"label", "Ольга (куратор)"}, {"n", manual / 3}});
    }
    out.insert("senders", senders);

    // History and failures, newest first, with the school's own clients.
    const SampleSchool &s = c.school.sample();
    // The loop below indexes these with i % 8 and i % 5, so the divisors must change with the
    // lengths. A null text leaves the key out, while "" sends an empty text.
    static const char *const statuses[] = {"delivered", "read", "sent", "delivered", "pending", "read", "failed", "partial"};
    static const char *const texts[] = {"Добрый день! Напоминаем про оплату курса — ссылка в кабинете.",
                                        "Новый урок уже открыт, загляните в кабинет 🌿", "",
                                        "Спасибо за ответ! Куратор свяжется с вами сегодня.", nullptr};
    QJsonArray history, failures;
    const bool email = QString::fromLatin1(spec->key) == QLatin1String("email");
    // One row per message of the chart's total, up to 150.
    const int historyCount = sentTotal == 0 ? 0 : int(std::min<qint64>(sentTotal, 150));
    for (int i = 0; i < historyCount; ++i) {
        // Goes round the clients in order. The test for an empty list also avoids a remainder by
        // zero.
        const QJsonObject client = s.clients.isEmpty() ? QJsonObject() : s.clients[i % s.clients.size()];
        // Steps back from now by 170 seconds a row for a single day and 1500 otherwise, so the
        // newest comes first: row 10 of a single day is 1730 seconds old.
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-qint64(i) * (hourly ? 170 : 1500) - 30);
        QJsonObject h{{"id", QStringLiteral("h-%1-%2").arg(spec->key).arg(i)},
                      {"at", iso(at)},
                      {"status", statuses[i % 8]},
                      {"type", "text"},
                      {"sourceKey", i % 3 == 0 ? "nyufa" : "curators"},
                      {"sourceLabel", i % 3 == 0 ? "Нюфа — дожим" : (i % 5 == 0 ? "" : "Кураторы")}};
        if (texts[i % 5])
            h.insert("text", texts[i % 5]);
        // The differing divisors give rows with gaps of several kinds: row 6 has no client, row 10
        // has a client id but no name, and row 3 has no phone unless the channel is e-mail.
        if (i % 7 != 6 && !client.isEmpty()) {
            h.insert("clientId", client.value("id"));
            if (i % 11 != 10)
                h.insert("clientName", clientName(client));
        }
        if (email)
            h.insert("toPhone", QStringLiteral("client%1@mail.example").arg(i));
        else if (i % 4 != 3)
            h.insert("toPhone", QStringLiteral("+7 900 %1-%2").arg(100 + i % 900).arg(10 + i % 90));
        history.append(h);
    }
    // A grey channel has no failures. Others have 0 to 8, fixed by the hash of the key, and 30
    // more for a week or a month.
    const int failureCount = QString::fromLatin1(spec->level) == QLatin1String("grey") ? 0 : int(hashOf(spec->key) % 9) + (hourly ? 0 : 30);
    for (int i = 0; i < failureCount; ++i) {
        // A stride of three, starting at the second client, gives the failures a different run of
        // clients from the history.
        const QJsonObject client = s.clients.isEmpty() ? QJsonObject() : s.clients[(i * 3 + 1) % s.clients.size()];
        QJsonObject f{{"id", QStringLiteral("f-%1-%2").arg(spec->key).arg(i)},
                      {"at", iso(QDateTime::currentDateTimeUtc().addSecs(-qint64(i) * 2300 - 400))}};
        // Leaves gaps here as well: row 2 has no error text, row 1 no contactId and row 4 no
        // client.
        if (i % 4 != 2)
            f.insert("error", i % 2 ? "Номер не зарегистрирован в мессенджере" : "Трубка не ответила за 60 секунд");
        if (i % 3 == 0)
            f.insert("contactId", QStringLiteral("79001234%1").arg(100 + i));
        if (i % 5 != 4 && !client.isEmpty()) {
            f.insert("clientId", client.value("id"));
            f.insert("clientName", clientName(client));
        }
        failures.append(f);
    }
    out.insert("history", history);
    out.insert("failures", failures);
    c.json(out);
}

} // namespace

void addCommsRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/admin/robots/comms"), overview);
    router.staff("GET", QStringLiteral("/api/admin/robots/comms/channel/:channel"), detail);
    // Both channel routes share one handler, which tells them apart by whether the second
    // parameter is there.
    router.staff("GET", QStringLiteral("/api/admin/robots/comms/channel/:channel/:number"), detail);
}

} // namespace Demo
