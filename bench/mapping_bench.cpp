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
// client). "faults" is the page faults per mapping. Every mapping, and every
// floor, runs in a process of its own that has done nothing else (this
// program run with --one=<benchmark>/<N>, which reports its time and faults
// back), so each lands in the heap a client has when its first list arrives,
// whatever ran before it: a mapping after others reuses the memory they left
// (no page faults) and reads far kinder than what the client pays. The
// answers are made by a separate run of this program and read from files
// (an answer made in the measuring process would leave a large, fragmented
// heap behind and slow the floor down to half speed). --answers=DIR keeps
// them in DIR between runs.
#include "AppStart.h"
#include "DemoRows.h"
#include "api/Inbox.h"
#include "api/OffThread.h"
#include "api/Sales.h"
#include "base/Config.h"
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

#include <chrono>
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

// One mapping's figure, as its fresh process measured it.
struct Figure {
    qint64 ns = -1;
    long faults = 0;
};

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Times one `run` (which maps on a worker and returns what it made); releasing
// what it made is not timed. `count` checks it; a mapping that lost records
// has no figure.
template<typename Run, typename Count>
Figure timeOnce(const QByteArray &bytes, qsizetype expected, Run run, Count count)
{
    if (bytes.isEmpty())
        return {};
    const long before = pageFaults();
    const qint64 started = steadyNs();
    auto made = run(bytes);
    Figure figure{steadyNs() - started, pageFaults() - before};
    if (expected >= 0 && count(made) != expected)
        return {};
    return figure;
}

QJsonDocument parseOnly(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes);
}

Figure parseFloor(const char *kind, int scale)
{
    return timeOnce(answer(kind, scale), -1,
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

QList<Models::AdminChatThread> unpooledThreads(const QByteArray &body)
{
    return Api::Inbox::threads(body);
}

const auto listSize = [](const auto &list) { return list.size(); };

Figure inboxMap(int scale)
{
    return timeOnce(answer("inbox", scale), kDialogs * scale,
                    [](const QByteArray &bytes) {
                        return QCoro::waitFor(
                            Api::mapOffThread(&pooledThreads, bytes, std::make_shared<Records::RecordPool>()));
                    },
                    listSize);
}

Figure inboxMapWithoutPool(int scale)
{
    return timeOnce(answer("inbox", scale), kDialogs * scale,
                    [](const QByteArray &bytes) { return QCoro::waitFor(Api::mapOffThread(&unpooledThreads, bytes)); },
                    listSize);
}

Figure inboxRemap(int scale)
{
    const QByteArray &bytes = answer("inbox", scale);
    const auto pool = std::make_shared<Records::RecordPool>();
    if (bytes.isEmpty())
        return {};
    // The list shown before the event, kept while the new one is read.
    const QList<Models::AdminChatThread> shown = QCoro::waitFor(Api::mapOffThread(&pooledThreads, bytes, pool));
    return timeOnce(bytes, kDialogs * scale,
                    [&](const QByteArray &b) { return QCoro::waitFor(Api::mapOffThread(&pooledThreads, b, pool)); },
                    listSize);
}

Figure paymentsMap(int scale)
{
    return timeOnce(answer("payments", scale), kPayments * scale,
                    [](const QByteArray &bytes) {
                        return QCoro::waitFor(
                            Api::mapOffThread(&pooledPayments, bytes, std::make_shared<Records::RecordPool>()));
                    },
                    listSize);
}

using Measure = Figure (*)(int scale);

struct Mapping {
    const char *kind; // the answer it reads
    Measure measure;
};

const QHash<QString, Mapping> &mappings()
{
    static const QHash<QString, Mapping> all{
        {QStringLiteral("BM_InboxParseFloor"), {"inbox", [](int scale) { return parseFloor("inbox", scale); }}},
        {QStringLiteral("BM_InboxMap"), {"inbox", &inboxMap}},
        {QStringLiteral("BM_InboxMapWithoutPool"), {"inbox", &inboxMapWithoutPool}},
        {QStringLiteral("BM_InboxRemap"), {"inbox", &inboxRemap}},
        {QStringLiteral("BM_PaymentsParseFloor"), {"payments", [](int scale) { return parseFloor("payments", scale); }}},
        {QStringLiteral("BM_PaymentsMap"), {"payments", &paymentsMap}},
    };
    return all;
}

constexpr char kOne[] = "--one=";

// The child's job: one mapping `<benchmark>/<scale>` in this fresh process,
// its nanoseconds and page faults on stdout.
int measureOne(const QString &what)
{
    const auto found = mappings().constFind(what.section(QLatin1Char('/'), 0, 0));
    const int scale = what.section(QLatin1Char('/'), 1).toInt();
    if (found == mappings().constEnd() || scale <= 0)
        return 2;
    // The answer has arrived (read before the clock starts) and the worker
    // that maps it is running, as in a client that has read its caches.
    if (answer(found->kind, scale).isEmpty())
        return 1;
    QCoro::waitFor(Api::mapOffThread(&parseOnly, QByteArray("[]")));
    const Figure figure = found->measure(scale);
    if (figure.ns < 0)
        return 1;
    std::printf("%lld %ld\n", static_cast<long long>(figure.ns), figure.faults);
    std::fflush(stdout);
    return 0;
}

// Each iteration is a process of its own (this program, --one=...) that maps
// once into a heap that has done nothing else; its figure is the iteration's
// time. "faults" is the page faults per mapping.
void inFreshProcesses(benchmark::State &state, const char *name)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList args{QStringLiteral("%1%2/%3").arg(QLatin1String(kOne), QLatin1String(name)).arg(state.range(0)),
                           QStringLiteral("--answers=") + g_answers};
    long faults = 0;
    for (auto _ : state) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        one.start(program, args);
        if (!one.waitForFinished(300000) || one.exitStatus() != QProcess::NormalExit || one.exitCode() != 0) {
            state.SkipWithError(one.exitCode() == 1 ? "no answer file, or the mapping lost records"
                                                    : "the mapping's process failed");
            break;
        }
        const QList<QByteArray> figure = one.readAllStandardOutput().trimmed().split(' ');
        bool ok = figure.size() == 2;
        const qint64 ns = ok ? figure[0].toLongLong(&ok) : 0;
        faults += ok ? figure[1].toLong() : 0;
        if (!ok || ns < 0) {
            state.SkipWithError("the mapping's process reported no figure");
            break;
        }
        state.SetIterationTime(double(ns) / 1e9);
    }
    state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}

void BM_InboxParseFloor(benchmark::State &state)
{
    inFreshProcesses(state, "BM_InboxParseFloor");
}

void BM_InboxMap(benchmark::State &state)
{
    inFreshProcesses(state, "BM_InboxMap");
}

void BM_InboxMapWithoutPool(benchmark::State &state)
{
    inFreshProcesses(state, "BM_InboxMapWithoutPool");
}

void BM_InboxRemap(benchmark::State &state)
{
    inFreshProcesses(state, "BM_InboxRemap");
}

void BM_PaymentsParseFloor(benchmark::State &state)
{
    inFreshProcesses(state, "BM_PaymentsParseFloor");
}

void BM_PaymentsMap(benchmark::State &state)
{
    inFreshProcesses(state, "BM_PaymentsMap");
}

} // namespace

// A few fresh processes per repetition: each is a mapping as a client's first
// list pays it.
#define LUMERA_MAPPING(name) \
    BENCHMARK(name)->Arg(1)->Arg(5)->UseManualTime()->Iterations(kProcesses)->Unit(benchmark::kMillisecond)
constexpr int kProcesses = 3;
LUMERA_MAPPING(BM_InboxParseFloor);
LUMERA_MAPPING(BM_InboxMap);
LUMERA_MAPPING(BM_InboxMapWithoutPool);
LUMERA_MAPPING(BM_InboxRemap);
LUMERA_MAPPING(BM_PaymentsParseFloor);
LUMERA_MAPPING(BM_PaymentsMap);

int main(int argc, char **argv)
{
    Bench::tuneAsTheApp(); // as the app starts
    QCoreApplication app(argc, argv);
    const QString writeTo = QStringLiteral("--write-answers=");
    const QString keepIn = QStringLiteral("--answers=");
    QString kept;
    QString one;
    for (const QString &arg : QCoreApplication::arguments()) {
        if (arg.startsWith(writeTo))
            return writeAnswers(arg.mid(writeTo.size()));
        if (arg.startsWith(keepIn))
            kept = arg.mid(keepIn.size());
        if (arg.startsWith(QLatin1String(kOne)))
            one = arg.mid(int(sizeof kOne) - 1);
    }
    Lumera::Config config;
    config.baseURL = QStringLiteral("https://school.example");
    config.schoolSlug = QStringLiteral("bench");
    Lumera::Config::set(config);
    if (!one.isEmpty()) {
        g_answers = kept;
        return measureOne(one);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
