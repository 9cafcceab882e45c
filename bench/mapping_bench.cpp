// Mapping of the two largest answers as the client maps them, beside the bare
// JSON parse of the same bytes, in a process that does nothing else first.
//
//   BM_InboxMap/N      the inbox list answer (10,000 dialogs x N, rows as the
//                      demo school serves them: tags, avatars, messenger
//                      names, account chips) turned into the list's records
//                      as a first load does: handed to a worker with a new
//                      record pool (Api::mapOffThread), read in place, the
//                      texts shared through the pool, the list back on this
//                      thread. Goal: within 1.5x its floor.
//   BM_InboxRemap/N    the same answer again with the pool holding the list
//                      read before it, as the reload after a live event
//                      (every dialog taken from the previous list).
//   BM_InboxMapWithoutPool/N  the same answer mapped without a pool (as the
//                      tests and tools call the mapping).
//   BM_PaymentsMap/N   the payments feed (4,000 payments x N) mapped the
//                      same way, as one answer (the client asks for pages of
//                      200 and joins them).
//   BM_*ParseFloor/N   the floor: QJsonDocument::fromJson of the same bytes,
//                      handed to a worker and back the same way.
//
// Releasing the records is not timed (they outlive the mapping in the
// client). "faults" is the page faults per mapping. The answers are made
// by a separate run of this program and read from files, so the heap is the
// one a client has when its first list arrives (an answer made in this
// process would leave a large, fragmented heap behind and slow the floor
// down to half speed). --answers=DIR keeps them in DIR between runs.
#include "DemoRows.h"
#include "api/Inbox.h"
#include "api/OffThread.h"
#include "api/Sales.h"
#include "base/Config.h"
#include "base/MallocTuning.h"
#include "records/RecordPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>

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
constexpr int kScales[] = {1, 5};

QString answerFile(const QString &dir, const char *kind, int scale)
{
    return QStringLiteral("%1/%2-%3.json").arg(dir, QLatin1String(kind)).arg(scale);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path + QStringLiteral(".part"));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    QFile::remove(path);
    return f.rename(path);
}

// The child's job: every answer written into `dir`.
int writeAnswers(const QString &dir)
{
    QDir().mkpath(dir);
    for (const int scale : kScales) {
        if (!writeFile(answerFile(dir, "payments", scale), paymentsFeed(kPayments * scale))
            || !writeFile(answerFile(dir, "inbox", scale), BenchData::demoInboxAnswer(kDialogs * scale)))
            return 1;
    }
    return 0;
}

bool answersIn(const QString &dir)
{
    for (const int scale : kScales)
        if (!QFile::exists(answerFile(dir, "payments", scale)) || !QFile::exists(answerFile(dir, "inbox", scale)))
            return false;
    return true;
}

QString g_answers;

const QByteArray &answer(const char *kind, int scale)
{
    static QHash<QString, QByteArray> read;
    const QString path = answerFile(g_answers, kind, scale);
    auto it = read.find(path);
    if (it == read.end()) {
        QFile f(path);
        it = read.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return *it;
}

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Times `run` (which maps on a worker and returns what it made), releasing
// what it made untimed; `count` checks it.
template<typename Run, typename Count>
void timeMapping(benchmark::State &state, const QByteArray &bytes, qsizetype expected, Run run, Count count)
{
    if (bytes.isEmpty()) {
        state.SkipWithError("no answer file");
        return;
    }
    long faults = 0;
    for (auto _ : state) {
        const long before = pageFaults();
        auto made = run(bytes);
        faults += pageFaults() - before;
        state.PauseTiming();
        if (expected >= 0 && count(made) != expected)
            state.SkipWithError("the mapping lost records");
        made = {};
        state.ResumeTiming();
    }
    state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}

QJsonDocument parseOnly(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes);
}

void parseFloor(benchmark::State &state, const char *kind)
{
    timeMapping(state, answer(kind, int(state.range(0))), -1,
                [](const QByteArray &bytes) { return QCoro::waitFor(Api::mapOffThread(&parseOnly, bytes)); },
                [](const QJsonDocument &) { return qsizetype(0); });
}

// As the client's session maps the inbox list.
QList<Models::AdminChatThread> pooledThreads(const QByteArray &body, const std::shared_ptr<Records::RecordPool> &pool)
{
    return Api::Inbox::threads(body, *pool);
}

// As the client's session maps a payments page.
QList<Models::AdminPayment> pooledPayments(const QByteArray &body, const std::shared_ptr<Records::RecordPool> &pool)
{
    QList<Models::AdminPayment> payments = Api::Sales::paymentsPage(body).payments;
    pool->share(payments);
    return payments;
}

void BM_InboxParseFloor(benchmark::State &state)
{
    parseFloor(state, "inbox");
}

void BM_InboxMap(benchmark::State &state)
{
    timeMapping(state, answer("inbox", int(state.range(0))), kDialogs * state.range(0),
                [](const QByteArray &bytes) {
                    return QCoro::waitFor(Api::mapOffThread(&pooledThreads, bytes, std::make_shared<Records::RecordPool>()));
                },
                [](const auto &list) { return list.size(); });
}

QList<Models::AdminChatThread> unpooledThreads(const QByteArray &body)
{
    return Api::Inbox::threads(body);
}

void BM_InboxMapWithoutPool(benchmark::State &state)
{
    timeMapping(state, answer("inbox", int(state.range(0))), kDialogs * state.range(0),
                [](const QByteArray &bytes) { return QCoro::waitFor(Api::mapOffThread(&unpooledThreads, bytes)); },
                [](const auto &list) { return list.size(); });
}

void BM_InboxRemap(benchmark::State &state)
{
    const QByteArray &bytes = answer("inbox", int(state.range(0)));
    const auto pool = std::make_shared<Records::RecordPool>();
    if (!bytes.isEmpty())
        QCoro::waitFor(Api::mapOffThread(&pooledThreads, bytes, pool)); // the list shown before the event
    timeMapping(state, bytes, kDialogs * state.range(0),
                [&](const QByteArray &b) { return QCoro::waitFor(Api::mapOffThread(&pooledThreads, b, pool)); },
                [](const auto &list) { return list.size(); });
}

void BM_PaymentsParseFloor(benchmark::State &state)
{
    parseFloor(state, "payments");
}

void BM_PaymentsMap(benchmark::State &state)
{
    timeMapping(state, answer("payments", int(state.range(0))), kPayments * state.range(0),
                [](const QByteArray &bytes) {
                    return QCoro::waitFor(Api::mapOffThread(&pooledPayments, bytes, std::make_shared<Records::RecordPool>()));
                },
                [](const auto &list) { return list.size(); });
}

} // namespace

BENCHMARK(BM_InboxParseFloor)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InboxMap)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InboxMapWithoutPool)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InboxRemap)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentsParseFloor)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentsMap)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    Lumera::tuneMalloc(); // the allocator as the app sets it up
    QCoreApplication app(argc, argv);
    const QString writeTo = QStringLiteral("--write-answers=");
    const QString keepIn = QStringLiteral("--answers=");
    QString kept;
    for (const QString &arg : QCoreApplication::arguments()) {
        if (arg.startsWith(writeTo))
            return writeAnswers(arg.mid(writeTo.size()));
        if (arg.startsWith(keepIn))
            kept = arg.mid(keepIn.size());
    }
    QTemporaryDir temporary;
    g_answers = kept.isEmpty() ? temporary.path() : kept;
    if (!answersIn(g_answers)) {
        std::fprintf(stderr, "Making the answers in %s...\n", qPrintable(g_answers));
        const int made = QProcess::execute(QCoreApplication::applicationFilePath(), {writeTo + g_answers});
        if (made != 0 || !answersIn(g_answers)) {
            std::fprintf(stderr, "Could not make the answers in %s\n", qPrintable(g_answers));
            return 1;
        }
    }
    Lumera::Config config;
    config.baseURL = QStringLiteral("https://school.example");
    config.schoolSlug = QStringLiteral("bench");
    Lumera::Config::set(config);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
