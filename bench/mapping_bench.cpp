// Mapping of the two largest answers (a 4,000-payment feed and a
// 10,000-dialog inbox list, its rows as the demo school serves them: tags,
// avatars, messenger names, account chips) from their bytes, beside the bare
// JSON parse of the same bytes. Goal: the mapping within 1.5x its parse.
#include "DemoRows.h"
#include "api/Inbox.h"
#include "api/Sales.h"
#include "base/Config.h"
#include "base/MallocTuning.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

QString isoAt(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(1767225600 + secs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QByteArray paymentsFeed(int count)
{
    QRandomGenerator rng(7);
    const char *const methods[] = {"tbank_pay", "prodamus", "lava_pay", "bonus", "wallet", "cloudpayments"};
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        QJsonArray positions{QJsonObject{{"id", QStringLiteral("pos-%1").arg(i)},
                                         {"title", QStringLiteral("Курс «Роды без страха»")},
                                         {"refType", "offer"},
                                         {"quantity", 1},
                                         {"price", 14900}}};
        if (i % 9 == 0)
            positions.append(QJsonObject{{"title", QStringLiteral("Консультация по ГВ")}, {"price", "3500.00"}});
        QJsonObject row{
            {"id", QStringLiteral("d-%1").arg(20000 + i)},
            {"dealId", QStringLiteral("d-%1").arg(20000 + i)},
            {"cashAmount", 14900 - (i % 7) * 100},
            {"paidAt", isoAt(3600LL * (count - i))},
            {"dealCreatedAt", isoAt(3600LL * (count - i) - 600)},
            {"methods", QJsonArray{QString::fromLatin1(methods[rng.bounded(6)])}},
            {"clientId", QStringLiteral("cl-%1").arg(1000 + i % 420)},
            {"clientName", QStringLiteral("Анна Петрова")},
            {"clientEmail", QStringLiteral("anna.p%1@mail.ru").arg(i)},
            {"clientPhone", QStringLiteral("+7999%1").arg(1000000 + i)},
            {"items", positions},
            {"isNewClient", i % 3 == 0},
            {"ltv", 29800},
            {"tgBook", ""},
            {"price", 14900},
            {"bonusAmount", i % 8 == 0 ? 1500 : 0},
            {"depositAmount", 0},
            {"paymentCount", 2},
        };
        if (i % 3 == 0)
            row.insert("avatarUrl", QStringLiteral("/uploads/avatars/cl-%1.png").arg(i));
        if (i % 2 == 0)
            row.insert("chat", QJsonObject{{"total", 5},
                                           {"messages", QJsonArray{
                                                QJsonObject{{"id", "m1"}, {"out", false}, {"channel", "wa"}, {"type", "text"},
                                                            {"text", QStringLiteral("Оплатила, но доступ не пришёл")},
                                                            {"at", isoAt(3600LL * (count - i) + 60)}},
                                                QJsonObject{{"id", "m2"}, {"out", true}, {"channel", "wa"}, {"type", "text"},
                                                            {"text", QStringLiteral("Доступ открыт, проверьте кабинет 🌸")},
                                                            {"at", isoAt(3600LL * (count - i) + 120)},
                                                            {"author", QStringLiteral("Отдел продаж")}}}}});
        items.append(row);
    }
    return QJsonDocument(QJsonObject{{"items", items}, {"total", count}}).toJson(QJsonDocument::Compact);
}

// Each benchmark runs at 1x and 5x the data (its argument).
constexpr int kPayments = 4000;
constexpr int kDialogs = 10000;

const QByteArray &payments(int scale)
{
    static QHash<int, QByteArray> bytes;
    if (!bytes.contains(scale))
        bytes.insert(scale, paymentsFeed(kPayments * scale));
    return bytes[scale];
}

const QByteArray &threads(int scale)
{
    static QHash<int, QByteArray> bytes;
    if (!bytes.contains(scale))
        bytes.insert(scale, BenchData::demoInboxAnswer(kDialogs * scale));
    return bytes[scale];
}

void BM_PaymentsParseOnly(benchmark::State &state)
{
    const QByteArray &bytes = payments(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The records outlive the mapping in the application, so releasing them is
// timed apart (the *AndRelease variants include it).
template<typename Map>
void parseAndMap(benchmark::State &state, const QByteArray &bytes, qsizetype expected, bool timeRelease, Map map)
{
    for (auto _ : state) {
        auto records = map(bytes);
        if (records.size() != expected)
            state.SkipWithError("mapping lost records");
        benchmark::DoNotOptimize(records);
        if (!timeRelease)
            state.PauseTiming();
        records = {};
        if (!timeRelease)
            state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

auto mapPayments = [](const QByteArray &bytes) { return Api::Sales::paymentsPage(bytes).payments; };
auto mapInbox = [](const QByteArray &bytes) { return Api::Inbox::threads(bytes); };

void BM_PaymentsParseAndMap(benchmark::State &state)
{
    parseAndMap(state, payments(int(state.range(0))), kPayments * state.range(0), false, mapPayments);
}

void BM_PaymentsParseMapAndRelease(benchmark::State &state)
{
    parseAndMap(state, payments(int(state.range(0))), kPayments * state.range(0), true, mapPayments);
}

void BM_InboxParseOnly(benchmark::State &state)
{
    const QByteArray &bytes = threads(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_InboxParseAndMap(benchmark::State &state)
{
    parseAndMap(state, threads(int(state.range(0))), kDialogs * state.range(0), false, mapInbox);
}

void BM_InboxParseMapAndRelease(benchmark::State &state)
{
    parseAndMap(state, threads(int(state.range(0))), kDialogs * state.range(0), true, mapInbox);
}

} // namespace

BENCHMARK(BM_PaymentsParseOnly)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentsParseAndMap)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentsParseMapAndRelease)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InboxParseOnly)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InboxParseAndMap)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InboxParseMapAndRelease)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    Lumera::tuneMalloc(); // the allocator as the app sets it up
    Lumera::Config config;
    config.baseURL = QStringLiteral("https://school.example");
    config.schoolSlug = QStringLiteral("bench");
    Lumera::Config::set(config);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
