// The value readers every answer and every cache goes through: the service
// client's readers (numbers in their JSON and text forms, timestamps, texts,
// list shapes) over 10,000 values each, and the records' JSON form reading
// 5,000 cached clients back, beside writing them.
#include "api/Readers.h"
#include "records/Client.h"
#include "records/JsonForm.h"

#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

// Also the item count per iteration in the benchmarks that use it, so their items per second is
// the rate of single values.
constexpr int kValues = 10000;

// kind 0: JSON numbers, 1: numeric texts ("1234.50"), 2: true/false, 3: unreadable texts.
QJsonArray numberValues(int kind)
{
    // For i = 3 the four kinds give 1003.5, "1003.50", false and "около 3". An unknown kind falls
    // into the unreadable texts.
    QJsonArray out;
    for (int i = 0; i < kValues; ++i) {
        switch (kind) {
        case 0: out.append(1000.5 + i); break;
        case 1: out.append(QStringLiteral("%1.50").arg(1000 + i)); break;
        case 2: out.append(i % 2 == 0); break;
        default: out.append(QStringLiteral("около %1").arg(i)); break;
        }
    }
    return out;
}

void BM_Number(benchmark::State &state)
{
    const QJsonArray values = numberValues(int(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        // Summing uses every value that was read, so no call can be optimised away. For kind 0 the
        // sum is 60,000,000 if the numbers are read as they stand.
        for (const QJsonValue &v : values)
            sum += Api::Read::number(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * values.size());
}
// Runs once per kind, so the cost of each form is reported separately.
BENCHMARK(BM_Number)->ArgName("kind")->DenseRange(0, 3);

void BM_Integer(benchmark::State &state)
{
    // Takes the same inputs as BM_Number, so every value here has a fraction of one half. A value
    // for which the reader returns nothing adds 0 to the sum.
    const QJsonArray values = numberValues(int(state.range(0)));
    for (auto _ : state) {
        int64_t sum = 0;
        for (const QJsonValue &v : values)
            sum += Api::Read::wholeNumber(v).value_or(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_Integer)->ArgName("kind")->DenseRange(0, 1);

// form 0: with milliseconds and Z, 1: whole seconds with an offset, 2: unreadable.
void BM_Timestamp(benchmark::State &state)
{
    const int form = int(state.range(0));
    const QDateTime base(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    QJsonArray values;
    for (int i = 0; i < kValues; ++i) {
        // Steps of 97 seconds change the seconds, minutes and hours from text to text. For i = 1
        // the forms are 2026-03-14T09:31:37.000Z, 2026-03-14T12:31:37+03:00 (the same moment) and
        // 14.03.2026 09:31.
        const QDateTime t = base.addSecs(i * 97);
        if (form == 0)
            values.append(t.toString(Qt::ISODateWithMs));
        else if (form == 1)
            values.append(t.toOffsetFromUtc(3 * 3600).toString(Qt::ISODate));
        else
            values.append(t.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    }
    for (auto _ : state) {
        int read = 0;
        for (const QJsonValue &v : values)
            read += Api::Read::timestamp(v) ? 1 : 0;
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_Timestamp)->ArgName("form")->DenseRange(0, 2);

void BM_Texts(benchmark::State &state)
{
    // Every tenth value is an empty JSON string, not a JSON null: 1,000 of the 10,000. The reader
    // thus meets both cases in one run.
    QJsonArray values;
    for (int i = 0; i < kValues; ++i)
        values.append(i % 10 == 0 ? QJsonValue(QString()) : QJsonValue(QStringLiteral("Клиентка %1").arg(i)));
    for (auto _ : state) {
        int present = 0;
        for (const QJsonValue &v : values)
            present += Api::Read::nonEmptyText(v) ? 1 : 0;
        benchmark::DoNotOptimize(present);
    }
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_Texts);

// Shared by the list benchmark and the cache benchmarks. Row 7 is "client-7", Петрова 7,
// +79001000007, with ltv 7000 and coursesCount 2. The added 1000000 keeps the phone's last part at
// seven digits.
QJsonObject clientRow(int i)
{
    return QJsonObject{{"id", QStringLiteral("client-%1").arg(i)},
                       {"firstName", QStringLiteral("Анна")},
                       {"lastName", QStringLiteral("Петрова %1").arg(i)},
                       {"phone", QStringLiteral("+7900%1").arg(1000000 + i)},
                       {"email", QStringLiteral("anna%1@example.ru").arg(i)},
                       {"ltv", 1000.0 * (i % 50)},
                       {"coursesCount", i % 5},
                       {"tags", QJsonArray{QStringLiteral("VIP")}}};
}

// A list answer of 5,000 objects, bare or under "items", read into objects.
void BM_ListOrItems(benchmark::State &state)
{
    QJsonArray rows;
    for (int i = 0; i < 5000; ++i)
        rows.append(clientRow(i));
    // Both shapes wrap the same rows and are built before the timing, so the two results differ
    // only by what the wrapping object costs to read.
    const QJsonValue answer = state.range(0) ? QJsonValue(QJsonObject{{"items", rows}}) : QJsonValue(rows);
    // The returned list is a temporary, so building and freeing it are both inside the measured
    // time.
    for (auto _ : state)
        benchmark::DoNotOptimize(Api::Read::listOrItems(answer).size());
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_ListOrItems)->ArgName("items")->DenseRange(0, 1);

QList<Models::AdminClient> cachedClients()
{
    QList<Models::AdminClient> clients;
    const QDateTime base(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < 5000; ++i) {
        Models::AdminClient c = Models::AdminClient::fromJson(clientRow(i));
        // clientRow() has no creation date, so it is set here, one hour apart per client. Without
        // it the cache benchmarks would write and read no such date from these rows.
        c.createdAt = base.addSecs(i * 3600);
        clients.append(c);
    }
    return clients;
}

// The records' own JSON form, as the disk cache writes and reads it.
void BM_ClientCacheWrite(benchmark::State &state)
{
    const QList<Models::AdminClient> clients = cachedClients();
    for (auto _ : state) {
        // A new array per iteration, so its growth is part of the time. The work ends at JSON
        // values: turning them into bytes and writing to disk are not measured.
        QJsonArray out;
        for (const Models::AdminClient &c : clients)
            out.append(c.toJson());
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * clients.size());
}
BENCHMARK(BM_ClientCacheWrite)->Unit(benchmark::kMillisecond);

void BM_ClientCacheRead(benchmark::State &state)
{
    // Filled through toJson(), so the timed part reads exactly the form that BM_ClientCacheWrite
    // produces.
    QJsonArray stored;
    for (const Models::AdminClient &c : cachedClients())
        stored.append(c.toJson());
    for (auto _ : state) {
        QList<Models::AdminClient> out;
        // Reserved up front so that regrowing the list doesn't blur the cost of reading the
        // records.
        out.reserve(stored.size());
        // as_const picks the const iterators; iterating the array as non-const could make it
        // detach from shared data.
        for (const QJsonValue &v : std::as_const(stored))
            out.append(Models::AdminClient::fromJson(v.toObject()));
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * stored.size());
}
BENCHMARK(BM_ClientCacheRead)->Unit(benchmark::kMillisecond);

void BM_ReadDate(benchmark::State &state)
{
    const QDateTime base(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    QJsonArray values;
    // The texts come from writeDate() with the same DateForm that the loop passes to readDate();
    // the two must be changed together. The hourly steps run from 1 January 2024, 09:00, to 21
    // February 2025, 00:00.
    for (int i = 0; i < kValues; ++i)
        values.append(Records::writeDate(base.addSecs(i * 3600), Records::DateForm::Iso8601));
    for (auto _ : state) {
        int read = 0;
        for (const QJsonValue &v : values)
            read += Records::readDate(v, Records::DateForm::Iso8601) ? 1 : 0;
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_ReadDate);

} // namespace

BENCHMARK_MAIN();
