/*
 * Fills an in-memory school with sample clients, deals, sales rows, unpaid leads and message
 * threads. The constructor runs the makers in a fixed order: clients come first because the rest
 * draw from them, and deals come before leads because leads copy the spending totals that deals
 * add up. The makers share one seeded generator, so adding, dropping or moving a single draw
 * changes what is generated after it. Clients, deals and threads live in lists, with hashes from
 * id to list position beside them, and the lookup methods go through those hashes. Records are
 * loose JSON objects whose optional keys and mixed value types are part of the sample.
 */
#include "SampleSchool.h"

#include <QUuid>
#include <cmath>
#include <algorithm>

namespace Demo {

namespace {

const char *const kFirst[] = {"Анна", "Мария", "Екатерина", "Ольга", "Татьяна", "Наталья", "Елена", "Дарья",
                              "Ксения", "Алина", "Виктория", "Юлия", "Полина", "Софья", "Анастасия", "Ирина",
                              "Светлана", "Вероника", "Александра", "Евгения", "Марина", "Кристина", "Валерия",
                              "Диана", "Алёна", "Яна", "Любовь", "Надежда", "Милана", "Зарина"};
const char *const kLast[] = {"Иванова", "Смирнова", "Кузнецова", "Попова", "Васильева", "Петрова", "Соколова",
                             "Михайлова", "Новикова", "Фёдорова", "Морозова", "Волкова", "Алексеева", "Лебедева",
                             "Семёнова", "Егорова", "Павлова", "Козлова", "Степанова", "Николаева", "Орлова",
                             "Андреева", "Макарова", "Никитина", "Захарова", "Зайцева", "Соловьёва", "Борисова",
                             "Яковлева", "Григорьева", "Романова", "Воробьёва", "Сергеева", "Кузьмина", "Фролова"};
const char *const kMailHosts[] = {"mail.ru", "yandex.ru", "gmail.com", "bk.ru", "inbox.ru", "list.ru"};
const char *const kLatin[] = {"anna", "maria", "katya", "olga", "tanya", "natasha", "lena", "dasha", "ksenia",
                              "alina", "vika", "julia", "polina", "sonya", "nastya", "ira", "sveta", "nika"};

struct Product {
    const char *title;
    double price;
    const char *refType;
};
// The place in this array is the product's identity, since offerIdOf turns it into the offer id.
// Append new products at the end: inserting one in the middle renumbers the offers after it.
const Product kProducts[] = {
    {"Курс «Роды без страха»", 14900, "offer"},
    {"Марафон «Лёгкая беременность»", 4900, "offer"},
    {"Школа грудного вскармливания", 7900, "offer"},
    {"Курс «Сон малыша от 0 до 1»", 9900, "offer"},
    {"Консультация по ГВ", 3500, "service"},
    {"Индивидуальное сопровождение 90 дней", 39000, "offer"},
    {"Прикорм без слёз", 5900, "offer"},
    {"Восстановление после родов", 6900, "offer"},
    {"Гимнастика для беременных", 3900, "offer"},
    {"Подготовка к родам для пар", 12900, "offer"},
};

// The order matters to makeThreads, which computes an index into this array with a fixed modulus
// of 6. A seventh channel would reach the unpaid leads through pick but no thread until that
// modulus is changed.
const char *const kChannels[] = {"wa", "tg", "email", "app", "instagram", "max"};
const char *const kInbound[] = {
    "Здравствуйте! Подскажите, когда начинается следующий поток?",
    "Спасибо за урок, очень полезно 🙏",
    "А можно оплатить частями?",
    "Не могу войти в личный кабинет, пишет неверный пароль",
    "Малышу 3 месяца, плохо спит днём. Какой курс посоветуете?",
    "Добрый день! Оплатила, но доступ не пришёл",
    "Срок 32 недели, ещё не поздно начать курс?",
    "Подскажите, есть ли рассрочка?",
    "Видео не загружается на телефоне",
    "Спасибо большое, всё получилось!",
    "А куратор ответит сегодня?",
    "Можно перенести консультацию на пятницу?",
    "Где найти материалы второго урока?",
    "Хочу подарить курс подруге, как это сделать?",
};
const char *const kOutbound[] = {
    "Здравствуйте! Следующий поток стартует в понедельник, ссылку пришлю сегодня.",
    "Доступ открыт, проверьте, пожалуйста, личный кабинет 🌸",
    "Да, можно оплатить частями — отправляю ссылку.",
    "Пароль сбросила, новый отправила на почту.",
    "Рекомендую курс «Сон малыша от 0 до 1» — в нём как раз про дневные сны.",
    "Конечно, перенесли на пятницу, 12:00.",
    "Материалы — во вкладке «Уроки», под видео.",
};
// makeThreads indexes this with a fixed modulus of 4, so keep the two in step when the number of
// entries changes.
const char *const kInstances[] = {"Основной WA", "Отдел продаж", "Куратор Мария", "Бот школы"};
const char *const kCities[] = {"Москва", "Санкт-Петербург", "Казань", "Новосибирск", "Екатеринбург", "Алматы", "Минск", "Краснодар"};

// What a deal position sells: "of-<n>" by the product's place in the catalogue.
QString offerIdOf(const Product &p)
{
    // The index comes from pointer subtraction, so p must refer to an element of kProducts itself.
    // A copied Product would give a meaningless number. The fifth entry, the consultation, gives
    // "of-4".
    return QStringLiteral("of-%1").arg(&p - kProducts);
}

// The array length is deduced as N and the upper limit of bounded is exclusive, so an index is
// always in range. Arrays only: a pointer would not match the parameter. Each call uses up one
// draw of the generator.
template<typename T, size_t N>
const T &pick(QRandomGenerator &rng, const T (&arr)[N])
{
    return arr[rng.bounded(static_cast<quint32>(N))];
}

// Returns a number with a leading plus, which makeThreads later cuts off. The lower limits keep
// the digit count constant: the random part never starts with zeros that would be lost when it is
// printed.
QString phoneFor(QRandomGenerator &rng)
{
    // Of the 20 equally likely values, 0 and 1 choose a foreign prefix and the other 18 a Russian
    // one, so about 90% of numbers start with +79.
    const quint32 kind = rng.bounded(20u);
    if (kind == 0)
        return QStringLiteral("+7701%1").arg(rng.bounded(1000000u, 9999999u));   // Kazakhstan
    if (kind == 1)
        return QStringLiteral("+37529%1").arg(rng.bounded(1000000u, 9999999u));  // Belarus
    return QStringLiteral("+79%1").arg(rng.bounded(100000000u, 999999999u));
}

} // namespace

// Lists the catalogue with the same ids that makeDeals writes to "refId", so a deal position can
// be matched to its offer.
QList<SampleOffer> sampleOffers()
{
    QList<SampleOffer> out;
    for (const Product &p : kProducts)
        out.append(SampleOffer{offerIdOf(p), QString::fromUtf8(p.title), p.price});
    return out;
}

// Everything is written in UTC with milliseconds, which gives strings of equal length and layout.
// The sorts below rely on this: they compare the strings, and text order is then time order.
QString iso(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Trimming removes the joining space when either name is missing, and a client with neither gives
// an empty string.
QString personName(const QJsonObject &c)
{
    return (c.value("firstName").toString() + QLatin1Char(' ') + c.value("lastName").toString()).trimmed();
}

// The time is passed in rather than read from the clock, and the generated dates are counted back
// from it. Scale multiplies clients, deals and threads but not the unpaid leads. A scale of zero
// or less is raised to 1, since the later makers need at least one client to pick from.
SampleSchool::SampleSchool(quint32 seed, QDateTime nowTime, int scale)
    : now(nowTime.toUTC()), rng(seed)
{
    scale = std::max(1, scale);
    makeClients(420 * scale);
    makeDeals(4000 * scale, 600 * scale);
    makeUnpaid();
    makeThreads(2000 * scale);
    attachInboxSamples();
}

// One counter serves all prefixes, so a number is not reused even between different kinds of
// record. Message ids made here have a single number, as in "m-7", and cannot clash with the
// "m-<thread>-<message>" ids from makeThreads.
QString SampleSchool::newId(const QString &prefix)
{
    return prefix + QString::number(++m_nextId);
}

// Returns null for an unknown id. The pointer leads into the list itself, so changes through it
// are kept, but it must not be held across an append, which may move the elements. The hash stores
// positions, so removing or reordering clients requires rebuilding it.
QJsonObject *SampleSchool::client(const QString &id)
{
    const auto it = clientIndex.constFind(id);
    return it == clientIndex.constEnd() ? nullptr : &clients[it.value()];
}

// Same contract as client(): null when unknown, otherwise a pointer into the list that is valid
// only until the list changes. Positions refer to the sorted order that makeDeals leaves behind.
QJsonObject *SampleSchool::deal(const QString &id)
{
    const auto it = dealIndex.constFind(id);
    return it == dealIndex.constEnd() ? nullptr : &deals[it.value()];
}

// Tries the id as given and then with a long channel name shortened. An id that fits neither form
// is simply looked up twice and gives null.
SampleThread *SampleSchool::thread(const QString &id)
{
    auto it = threadIndex.constFind(id);
    if (it == threadIndex.constEnd()) {
        // The service also knows its messenger dialogs by the long channel names.
        QString shortId = id;
        // Both long prefixes are 13 characters, colons included, which is the length replaced
        // here. "ext:whatsapp:79161234567" becomes "ext:wa:79161234567", the form makeThreads
        // stores.
        if (shortId.startsWith(QLatin1String("ext:whatsapp:")))
            shortId.replace(0, 13, QStringLiteral("ext:wa:"));
        else if (shortId.startsWith(QLatin1String("ext:telegram:")))
            shortId.replace(0, 13, QStringLiteral("ext:tg:"));
        it = threadIndex.constFind(shortId);
    }
    return it == threadIndex.constEnd() ? nullptr : &threads[it.value()];
}

// Purchase sums start at zero here and are raised by makeDeals as it hands out paid deals. Tags
// are drawn independently, so a client may have none or several.
void SampleSchool::makeClients(int count)
{
    for (int i = 0; i < count; ++i) {
        const QString first = QString::fromUtf8(pick(rng, kFirst));
        const QString last = QString::fromUtf8(pick(rng, kLast));
        const QString id = QStringLiteral("cl-%1").arg(1000 + i);
        // The first number doubles as "primaryPhone", which the sales feed, the leads and the
        // thread ids use. About one client in six gets a second number that appears only in
        // "phones".
        QJsonArray phones{phoneFor(rng)};
        if (rng.bounded(6u) == 0)
            phones.append(phoneFor(rng));
        const QString email = QStringLiteral("%1.%2%3@%4")
                                  .arg(QString::fromUtf8(pick(rng, kLatin)))
                                  .arg(QChar(u'a' + rng.bounded(26u)))
                                  .arg(rng.bounded(10u, 999u))
                                  .arg(QString::fromUtf8(pick(rng, kMailHosts)));
        QJsonArray tags;
        if (rng.bounded(12u) == 0)
            tags.append(QStringLiteral("избранное"));
        if (rng.bounded(15u) == 0)
            tags.append(QStringLiteral("отложенные"));
        if (rng.bounded(8u) == 0)
            tags.append(QStringLiteral("VIP"));
        if (rng.bounded(5u) == 0)
            tags.append(QStringLiteral("беременность"));
        if (rng.bounded(5u) == 0)
            tags.append(QStringLiteral("ГВ"));
        // The range is 34,560,000 seconds, or 400 days, which still fits the 32-bit draw. The cast
        // to a signed type comes before the minus, because negating the unsigned value would wrap
        // around.
        const QDateTime created = now.addSecs(-static_cast<qint64>(rng.bounded(400u * 24 * 3600)));
        QJsonObject c{
            {"id", id},
            {"firstName", first},
            {"lastName", last},
            {"email", email},
            {"phones", phones},
            {"primaryPhone", phones.at(0)},
            {"createdAt", iso(created)},
            {"unick", QStringLiteral("U%1").arg(50000 + i)},
            {"tags", tags},
            {"customerStatus", rng.bounded(3u) == 0 ? QStringLiteral("new") : QStringLiteral("active")},
            {"purchaseSum", 0.0},
            {"ltv", 0.0},
            {"ltv2", 0.0},
        };
        // The key is left out rather than set empty when there is no picture, so readers test with
        // contains(). The later makers copy it on the same condition.
        if (rng.bounded(3u) == 0)
            c.insert("avatarUrl", QStringLiteral("/uploads/avatars/%1.png").arg(id));
        if (rng.bounded(4u) == 0)
            c.insert("socialNetworks", QJsonObject{{"telegram", QStringLiteral("@%1_%2").arg(QString::fromUtf8(pick(rng, kLatin))).arg(i)},
                                                   {"vk", QString()}});
        // The index entry is taken before the append, when size() is still the position the new
        // client is about to get.
        clientIndex.insert(id, clients.size());
        clients.append(c);
    }
}

// Works in three stages: make the deals and add up each client's spending, sort and index them,
// then derive the paid feed. The feed has to come last because its rows carry final totals and
// payment counts.
void SampleSchool::makeDeals(int paidCount, int openCount)
{
    // About 4,000 paid deals (at scale 1) over the last 12 months, plus open and cancelled ones.
    QList<QJsonObject> made;
    // The first paidCount rounds give paid deals, the rest new or cancelled ones. Numbers follow
    // this loop and not the dates, so after the sort a higher deal number does not mean a later
    // deal.
    for (int i = 0; i < paidCount + openCount; ++i) {
        // This is a reference into the list, and the spending totals are written through it
        // further down. It stays valid because no client is added inside the loop.
        QJsonObject &client = clients[rng.bounded(static_cast<quint32>(clients.size()))];
        const Product &p = pick(rng, kProducts);
        const bool paid = i < paidCount;
        // Newer days carry more sales; a few land today.
        const double skew = std::pow(rng.generateDouble(), 1.6);
        // Raising the draw to 1.6 pulls it towards zero, that is towards today. A draw of 0.5
        // becomes about 0.33, or 120 days ago, so half of the deals fall into the last four
        // months. The extra 600 seconds keep each deal at least ten minutes old.
        const QDateTime created = now.addSecs(-static_cast<qint64>(skew * 365 * 24 * 3600) - 600);
        const QString dealId = QStringLiteral("d-%1").arg(20000 + i);
        const int quantity = rng.bounded(10u) == 0 ? 2 : 1;
        QJsonArray items{QJsonObject{{"id", QStringLiteral("pos-%1").arg(i)}, {"title", QString::fromUtf8(p.title)},
                                     {"refType", QString::fromUtf8(p.refType)}, {"refId", offerIdOf(p)},
                                     {"quantity", quantity}, {"price", p.price}}};
        // The second position differs from the first in shape: it has no "id" and no "quantity",
        // and its price is a string such as "4900.00". Code reading positions has to cope with
        // both shapes.
        if (rng.bounded(9u) == 0) {
            const Product &extra = pick(rng, kProducts);
            items.append(QJsonObject{{"title", QString::fromUtf8(extra.title)}, {"refType", QString::fromUtf8(extra.refType)},
                                     {"refId", offerIdOf(extra)},
                                     {"price", QString::number(extra.price, 'f', 2)}});
        }
        double total = 0;
        for (const auto &it : items) {
            const QJsonObject o = it.toObject();
            total += o.value("price").toVariant().toDouble() * (o.contains("quantity") ? o.value("quantity").toInt() : 1);
        }
        // About one deal in six gets 10% off, rounded to a whole rouble: 17700 gives a discount of
        // 1770 and 15930 due.
        const double discount = rng.bounded(6u) == 0 ? std::round(total * 0.1) : 0.0;
        const double due = total - discount;
        QString status = paid ? QStringLiteral("paid") : (rng.bounded(3u) == 0 ? QStringLiteral("cancelled") : QStringLiteral("new"));
        QJsonArray payments;
        QStringList methods;
        double bonus = 0, deposit = 0, cash = due;
        if (paid) {
            // The thresholds are cumulative percentages: 45 for tbank_pay, 20 for prodamus, 15 for
            // lava_pay, 8 for bonus, 7 for wallet and 5 for cloudpayments.
            const quint32 m = rng.bounded(100u);
            if (m < 45)
                methods << QStringLiteral("tbank_pay");
            else if (m < 65)
                methods << QStringLiteral("prodamus");
            else if (m < 80)
                methods << QStringLiteral("lava_pay");
            else if (m < 88) {
                methods << QStringLiteral("bonus");
                // Bonuses cover at most 1500 and money the rest. With 3900 due, that is 1500 in
                // bonuses and 2400 in cash.
                bonus = std::min(due, 1500.0);
                cash = due - bonus;
                // The money method goes in front because the payment record takes its method and
                // provider from the first entry. The check leaves "bonus" alone on a deal that
                // bonuses cover in full.
                if (cash > 0)
                    methods.prepend(QStringLiteral("tbank"));
            } else if (m < 95) {
                methods << QStringLiteral("wallet");
                // The deposit pays for everything, so the payment record has an amount of 0. It is
                // still written, because the sales feed takes the payment time from it.
                deposit = due;
                cash = 0;
            } else {
                methods << QStringLiteral("cloudpayments");
            }
            const QDateTime paidAt = created.addSecs(rng.bounded(3u * 3600));
            QString currency = QStringLiteral("RUB");
            double amount = cash;
            // Three values in 40 move the payment to another currency. Only the payment's own
            // amount is converted: 14900 in cash becomes 161.96 USD or 80460 KZT, while the deal's
            // totals and "cashAmount" stay in roubles.
            const quint32 cur = rng.bounded(40u);
            if (cur == 0) { currency = QStringLiteral("USD"); amount = std::round(cash / 92.0 * 100) / 100; }
            else if (cur == 1) { currency = QStringLiteral("EUR"); amount = std::round(cash / 99.0 * 100) / 100; }
            else if (cur == 2) { currency = QStringLiteral("KZT"); amount = std::round(cash * 5.4); }
            // The provider is the method without its "_pay" ending, so "tbank_pay" gives "tbank".
            // value(0) returns a copy, so the removal does not touch the list of methods.
            payments.append(QJsonObject{{"id", QStringLiteral("pay-%1").arg(i)}, {"amount", amount}, {"currency", currency},
                                        {"status", QStringLiteral("paid")}, {"method", methods.value(0)},
                                        {"provider", methods.value(0).remove(QStringLiteral("_pay"))},
                                        {"providerRef", QStringLiteral("TX%1").arg(rng.bounded(10000000u, 99999999u))},
                                        {"createdAt", iso(paidAt)}});
            // The failed attempt is dated 15 minutes before the successful one but is appended
            // after it. Keep that order: the feed below takes payments[0] as the payment that went
            // through. This entry also has no id and a string amount.
            if (rng.bounded(30u) == 0)
                payments.append(QJsonObject{{"amount", QStringLiteral("990.50")}, {"status", QStringLiteral("failed")},
                                            {"createdAt", iso(paidAt.addSecs(-900))}});
            // The sum grows with each paid deal by the price after discount. The other two figures
            // are recomputed from the new sum, so this line must come first.
            client["purchaseSum"] = client.value("purchaseSum").toDouble() + due;
            client["ltv"] = client.value("purchaseSum");
            client["ltv2"] = client.value("purchaseSum").toDouble() * 0.91;
        }
        QJsonObject deal{
            {"id", dealId},
            {"dealNumber", QStringLiteral("D-%1").arg(20000 + i)},
            {"status", status},
            {"createdAt", iso(created)},
            {"updatedAt", iso(created.addSecs(3600))},
            {"clientId", client.value("id")},
            {"client", QJsonObject{{"id", client.value("id")}, {"firstName", client.value("firstName")},
                                   {"lastName", client.value("lastName")}, {"email", client.value("email")},
                                   {"phones", client.value("phones")}}},
            {"items", items},
            {"payments", payments},
            {"comments", QJsonArray()},
            {"discountAmount", discount},
            {"originalAmount", total},
            {"totals", QJsonObject{{"total", due}, {"paid", paid ? due : 0.0}, {"outstanding", paid ? 0.0 : due}}},
            {"methods", QJsonArray::fromStringList(methods)},
            {"cashAmount", cash},
            {"bonusAmount", bonus},
            {"depositAmount", deposit},
        };
        if (discount > 0)
            deal.insert("discountCode", QStringLiteral("MAMA10"));
        if (rng.bounded(7u) == 0)
            deal["comments"] = QJsonArray{QJsonObject{{"id", QStringLiteral("dc-%1").arg(i)},
                                                      {"text", QStringLiteral("Клиентка просила чек на почту")},
                                                      {"author", QJsonObject{{"firstName", QStringLiteral("Ирина")}, {"lastName", QStringLiteral("Ковалёва")}}},
                                                      {"createdAt", iso(created.addSecs(7200))}}};
        made.append(deal);
    }
    // ISO strings in UTC compare in time order, so the greater-than puts the newest deal first.
    std::sort(made.begin(), made.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("createdAt").toString() > b.value("createdAt").toString();
    });
    deals = made;
    // Positions are known only after the sort, so the index is built here and not while the deals
    // are made.
    for (int i = 0; i < deals.size(); ++i)
        dealIndex.insert(deals[i].value("id").toString(), i);

    // The paid-deals feed, newest payment first.
    QHash<QString, int> paymentCounts;
    // A separate pass, because a row needs the client's full number of paid deals. Counting while
    // building the rows would call a client's first listed deal a new client's even when older
    // ones follow.
    for (const QJsonObject &d : std::as_const(deals))
        if (d.value("status").toString() == QLatin1String("paid"))
            paymentCounts[d.value("clientId").toString()] += 1;
    for (const QJsonObject &d : std::as_const(deals)) {
        if (d.value("status").toString() != QLatin1String("paid"))
            continue;
        const QJsonObject *c = client(d.value("clientId").toString());
        const QJsonObject pay = d.value("payments").toArray().at(0).toObject();
        // A flattened copy of the deal and its client, so later changes to either do not show up
        // here. "price" is the amount before discount, and "isNewClient" holds when this is the
        // client's only paid deal.
        QJsonObject row{
            {"id", d.value("id")},
            {"dealId", d.value("id")},
            {"cashAmount", d.value("cashAmount")},
            {"paidAt", pay.value("createdAt")},
            {"dealCreatedAt", d.value("createdAt")},
            {"methods", d.value("methods")},
            {"clientId", d.value("clientId")},
            {"clientName", c ? personName(*c) : QString()},
            {"clientEmail", c ? c->value("email") : QJsonValue()},
            {"clientPhone", c ? c->value("primaryPhone") : QJsonValue()},
            {"items", d.value("items")},
            {"isNewClient", paymentCounts.value(d.value("clientId").toString()) == 1},
            {"ltv", c ? c->value("ltv") : QJsonValue(0)},
            {"tgBook", QString()},
            {"price", d.value("originalAmount")},
            {"bonusAmount", d.value("bonusAmount")},
            {"depositAmount", d.value("depositAmount")},
            {"paymentCount", paymentCounts.value(d.value("clientId").toString())},
        };
        if (c && c->contains("avatarUrl"))
            row.insert("avatarUrl", c->value("avatarUrl"));
        salesFeed.append(row);
    }
    // The feed needs a sort of its own: payment follows creation by up to three hours, so a deal
    // created earlier may have been paid later.
    std::sort(salesFeed.begin(), salesFeed.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("paidAt").toString() > b.value("paidAt").toString();
    });
}

// Makes a fixed 380 leads whatever the scale. It must run after makeDeals, since each lead copies
// the client's "ltv" as it stands at this moment.
void SampleSchool::makeUnpaid()
{
    // This array and the next are parallel: the same index gives the code and its text, so extend
    // both together along with the draw that indexes them.
    const char *const reasons[] = {"insufficient_funds", "card_declined", "3ds_failed", "timeout"};
    const char *const reasonTexts[] = {"Недостаточно средств", "Карта отклонена банком", "Не пройдена проверка 3-D Secure",
                                       "Время оплаты истекло"};
    for (int i = 0; i < 380; ++i) {
        const QJsonObject &c = clients[rng.bounded(static_cast<quint32>(clients.size()))];
        // Out of ten values, 0 to 4 give a lead, 5 and 6 a deal, 7 and 8 a failed payment, and 9 a
        // paid one. The source then decides which extra blocks the item gets and whether its
        // status is closed.
        const quint32 kind = rng.bounded(10u);
        const QString source = kind < 5 ? QStringLiteral("lead")
            : kind < 7                  ? QStringLiteral("deal")
            : kind < 9                  ? QStringLiteral("payment_failed")
                                        : QStringLiteral("paid");
        const Product &p = pick(rng, kProducts);
        // Squaring favours recent dates within 90 days: a draw of 0.5 becomes 0.25, about 22 days
        // ago. The last term keeps each lead at least five minutes old.
        const QDateTime created = now.addSecs(-static_cast<qint64>(std::pow(rng.generateDouble(), 2.0) * 90 * 24 * 3600) - 300);
        QJsonObject item{
            {"id", QString::number(5000 + i)},
            {"source", source},
            {"number", QStringLiteral("L-%1").arg(5000 + i)},
            {"clientName", personName(c)},
            {"clientId", c.value("id")},
            {"phone", c.value("primaryPhone")},
            {"email", c.value("email")},
            {"amount", p.price},
            {"currency", rng.bounded(25u) == 0 ? QStringLiteral("USD") : QStringLiteral("RUB")},
            {"product", QString::fromUtf8(p.title)},
            {"ltv", c.value("ltv")},
            {"status", source == QLatin1String("paid") ? QStringLiteral("closed") : QStringLiteral("open")},
            {"createdAt", iso(created)},
            {"provider", rng.bounded(2u) ? QStringLiteral("tbank") : QStringLiteral("prodamus")},
            {"channel", QString::fromUtf8(pick(rng, kChannels))},
            {"ip", QStringLiteral("95.%1.%2.%3").arg(rng.bounded(255u)).arg(rng.bounded(255u)).arg(rng.bounded(255u))},
            {"geoCity", QString::fromUtf8(pick(rng, kCities))},
            {"geoCountry", QStringLiteral("RU")},
            {"deviceOs", rng.bounded(2u) ? QStringLiteral("iOS") : QStringLiteral("Android")},
            {"deviceType", QStringLiteral("mobile")},
        };
        if (source == QLatin1String("payment_failed")) {
            // One draw serves both arrays, so the reason code and its message always match.
            const quint32 r = rng.bounded(4u);
            item.insert("reason", QString::fromUtf8(reasons[r]));
            item.insert("reasonMessage", QString::fromUtf8(reasonTexts[r]));
            item.insert("intentNumber", QStringLiteral("PI-%1").arg(rng.bounded(100000u, 999999u)));
        }
        // The recovery, tarvel, check-in and chat blocks are drawn independently of each other and
        // of the source. An item may have any mix of them, and a block that was not drawn is
        // absent rather than null.
        if (rng.bounded(2u) == 0)
            item.insert("recovery", QJsonObject{{"instance", QString::fromUtf8(pick(rng, kInstances))},
                                                {"sentAt", iso(created.addSecs(3600))},
                                                {"status", rng.bounded(5u) ? QStringLiteral("delivered") : QStringLiteral("failed")},
                                                {"failureReason", QJsonValue()}});
        if (rng.bounded(3u) == 0)
            item.insert("tarvel", QJsonObject{{"instance", QStringLiteral("Бот школы")}, {"sentAt", iso(created.addSecs(7200))},
                                              {"deliveryStatus", QStringLiteral("read")}});
        if (rng.bounded(3u) == 0)
            item.insert("checkin", QJsonObject{{"enteredApp", true}, {"bonusPoints", 300}, {"accessGranted", true},
                                               {"emailSent", true}, {"loginAt", iso(created.addSecs(1800))},
                                               {"loginMethod", QStringLiteral("magic_link")}, {"deviceType", QStringLiteral("mobile")},
                                               {"deviceName", QStringLiteral("iPhone")}});
        // The upper limit is exclusive, so the number lies between D-20000 and D-23999. makeDeals
        // gives these numbers to paid deals at every scale.
        if (source == QLatin1String("paid"))
            item.insert("paid", QJsonObject{{"dealNumber", QStringLiteral("D-%1").arg(rng.bounded(20000u, 24000u))},
                                            {"amount", p.price}, {"currency", QStringLiteral("RUB")},
                                            {"at", iso(created.addSecs(86400))}});
        if (c.contains("avatarUrl"))
            item.insert("avatarUrl", c.value("avatarUrl"));
        if (rng.bounded(3u) == 0) {
            // The two messages differ on purpose-built points of shape: the first has an id and a
            // boolean "out", the second has no id, the number 1 for "out" and extra author and
            // status keys.
            item.insert("chat", QJsonObject{
                                    {"total", 3},
                                    {"messages", QJsonArray{
                                                     QJsonObject{{"id", QStringLiteral("pm-%1-1").arg(i)}, {"out", false}, {"channel", QStringLiteral("wa")},
                                                                 {"text", QString::fromUtf8(pick(rng, kInbound))}, {"at", iso(created.addSecs(600))}},
                                                     QJsonObject{{"out", 1}, {"channel", QStringLiteral("wa")}, {"type", QStringLiteral("text")},
                                                                 {"text", QString::fromUtf8(pick(rng, kOutbound))}, {"at", iso(created.addSecs(1200))},
                                                                 {"author", QStringLiteral("Ирина")}, {"authorSub", QStringLiteral("менеджер")},
                                                                 {"status", QStringLiteral("read")}},
                                                 }},
                                });
        }
        unpaid.append(item);
    }
    std::sort(unpaid.begin(), unpaid.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("createdAt").toString() > b.value("createdAt").toString();
    });
}

// Only builds the message and uses up an id. Unlike addInbound it touches no thread, so appending
// the result and updating the thread's row are up to the caller.
QJsonObject SampleSchool::outbound(const QString &text, const QDateTime &at, const QJsonArray &attachments)
{
    return QJsonObject{{"id", newId(QStringLiteral("m-"))}, {"direction", QStringLiteral("outbound")}, {"text", text},
                       {"messageType", attachments.isEmpty() ? QStringLiteral("text") : QStringLiteral("file")},
                       {"createdAt", iso(at)}, {"instanceLabel", QStringLiteral("Отдел продаж")}, {"attachments", attachments}};
}

// Appends the message and brings the thread's row in line with it, so the list shows the new text,
// time and unread count. The waiting time restarts at zero. The position of the thread in the list
// does not change, which keeps threadIndex valid.
void SampleSchool::addInbound(SampleThread &t, const QString &text, const QDateTime &at)
{
    t.messages.append(QJsonObject{{"id", newId(QStringLiteral("m-"))}, {"direction", QStringLiteral("inbound")}, {"text", text},
                                  {"messageType", QStringLiteral("text")}, {"createdAt", iso(at)},
                                  {"instanceLabel", t.row.value("lastInstanceLabel")}, {"attachments", QJsonArray()}});
    t.row["lastSnippet"] = text;
    t.row["lastAt"] = iso(at);
    t.row["unread"] = t.row.value("unread").toInt() + 1;
    t.row["agingHours"] = 0;
}

void SampleSchool::makeThreads(int count)
{
    for (int i = 0; i < count; ++i) {
        // Goes round the clients in turn. At scale 1, 2000 threads over 420 clients give the first
        // 320 clients five threads each and the others four.
        const QJsonObject &c = clients[i % clients.size()];
        // As 7 leaves 1 when divided by 6, the channel is the thread number plus a shift of 0 to
        // 2, wrapped at 6. Thread 4 gets instagram, max or wa.
        const QString channel = QString::fromUtf8(kChannels[(i * 7 + rng.bounded(3u)) % 6]);
        const QString contact = channel == QLatin1String("email") ? c.value("email").toString()
                                                                   : c.value("primaryPhone").toString().mid(1);
        QString id;
        if (channel == QLatin1String("wa") || channel == QLatin1String("tg") || channel == QLatin1String("max")
            || channel == QLatin1String("instagram"))
            id = QStringLiteral("ext:%1:%2").arg(channel, contact + (i >= clients.size() ? QStringLiteral("-%1").arg(i) : QString()));
        else
            id = QStringLiteral("%1:%2").arg(channel).arg(10000 + i);
        SampleThread t;
        const QDateTime start = now.addSecs(-static_cast<qint64>(std::pow(rng.generateDouble(), 2.2) * 60 * 24 * 3600) - 120);
        const int n = 2 + static_cast<int>(rng.bounded(9u));
        QDateTime at = start;
        for (int m = 0; m < n; ++m) {
            at = at.addSecs(60 + rng.bounded(5u * 3600));
            // Gaps of up to five hours can run past the present, so such a message is set to one
            // minute before now and none lies in the future.
            if (at > now)
                at = now.addSecs(-60);
            // Even messages come from the client, so a thread always opens with an inbound one.
            // Odd ones are replies, except that one in four is inbound too. The draw happens only
            // for odd messages.
            const bool in = (m % 2 == 0) || rng.bounded(4u) == 0;
            QJsonArray attachments;
            if (rng.bounded(14u) == 0) {
                const bool voice = rng.bounded(2u) == 0;
                attachments.append(voice ? QJsonObject{{"type", QStringLiteral("audio")}, {"url", QStringLiteral("/uploads/voice/%1-%2.ogg").arg(i).arg(m)},
                                                       {"mimeType", QStringLiteral("audio/ogg")}, {"durationSec", 7 + static_cast<int>(rng.bounded(50u))},
                                                       {"sizeBytes", 40000 + static_cast<int>(rng.bounded(90000u))}}
                                         : QJsonObject{{"type", QStringLiteral("image")}, {"url", QStringLiteral("/uploads/chat/%1-%2.jpg").arg(i).arg(m)},
                                                       {"mimeType", QStringLiteral("image/jpeg")}, {"fileName", QStringLiteral("фото_%1.jpg").arg(m)},
                                                       {"sizeBytes", 180000 + static_cast<int>(rng.bounded(900000u))}});
            }
            const QString text = in ? QString::fromUtf8(pick(rng, kInbound)) : QString::fromUtf8(pick(rng, kOutbound));
            t.messages.append(QJsonObject{{"id", QStringLiteral("m-%1-%2").arg(i).arg(m)},
                                          {"direction", in ? QStringLiteral("inbound") : QStringLiteral("outbound")},
                                          {"text", text},
                                          {"messageType", attachments.isEmpty() ? QStringLiteral("text") : attachments.at(0).toObject().value("type").toString()},
                                          {"createdAt", iso(at)},
                                          {"instanceLabel", QString::fromUtf8(kInstances[i % 4])},
                                          {"attachments", attachments}});
        }
        const QJsonObject last = t.messages.last().toObject();
        const bool lastIn = last.value("direction").toString() == QLatin1String("inbound");
        // The row sums up the last message. Unread is 1 to 3 in about a third of the threads that
        // end with the client's words and 0 in the rest. Aging counts whole hours since that
        // message, so 90 minutes give 1, and stays 0 once the school has answered last.
        t.row = QJsonObject{
            {"id", id},
            {"channel", channel},
            {"clientName", personName(c)},
            {"lastSnippet", last.value("text")},
            {"unread", lastIn && rng.bounded(3u) == 0 ? 1 + static_cast<int>(rng.bounded(3u)) : 0},
            {"lastAt", last.value("createdAt")},
            {"agingHours", lastIn ? static_cast<int>(at.secsTo(now) / 3600) : 0},
            {"lastInstanceLabel", QString::fromUtf8(kInstances[i % 4])},
            {"tags", c.value("tags")},
            {"clientId", c.value("id")},
            {"messengerName", c.value("firstName")},
        };
        if (c.contains("avatarUrl"))
            t.row.insert("avatar", c.value("avatarUrl"));
        if (channel == QLatin1String("wa")) {
            t.row.insert("chip", QStringLiteral("wa:%1").arg(i % 3));
            t.row.insert("chipLabel", i % 3 == 0 ? QStringLiteral("+7 995") : QString::fromUtf8(kInstances[i % 4]));
        }
        // About one thread in 40 is hidden. It is still stored and indexed like the others, so
        // thread() finds it and callers have to check the flag themselves.
        t.hidden = rng.bounded(40u) == 0;
        // Taken before the append, so size() is the position this thread will have.
        threadIndex.insert(id, threads.size());
        threads.append(t);
    }
}

} // namespace Demo
