// The inbox's dialog list at 10,000 dialogs: filtering per keystroke and one
// live event (a dialog gets a new message and moves to the top), beside a
// plain scan of the same folded texts.
//
//   PlainScan           contains() over texts folded once, collecting the hits
//   ListFilter          the list model's filter per keystroke, rows updated by id
//   ListLiveEvent       one reloaded list applied to the model (one dialog moved
//                       and changed), with the search empty
//   ListLiveEventQuery  the same with a search text typed
//
// Each filter iteration types the same five keystrokes; "per_keystroke" is one.
#include "base/TextFold.h"
#include "inbox/ThreadListModel.h"

#include <QCoreApplication>
#include <QList>
#include <QTimeZone>
#include <QString>
#include <benchmark/benchmark.h>

namespace {

const char16_t *const kFirst[] = {u"Анна",  u"Мария",    u"Екатерина", u"Ольга",   u"Алёна",   u"Ирина",
                                  u"Юлия",  u"Светлана", u"Дарья",     u"Наталья", u"Ксения",  u"Полина"};
const char16_t *const kLast[] = {u"Петрова",  u"Соколова", u"Смирнова", u"Новикова", u"Морозова", u"Кузнецова",
                                 u"Лебедева", u"Белова",   u"Зайцева",  u"Павлова",  u"Семёнова"};
const char16_t *const kSnippets[] = {u"Спасибо, урок получила!", u"А когда следующий поток?",
                                     u"Здравствуйте, не могу войти в кабинет", u"Оплатила, пришлите доступ",
                                     u"Добрый день! Подскажите по рассрочке", u"Café José — привет"};
const char *const kChips[] = {"w1", "w2", "t1", "t2", "e1", "live", "m1"};
const QStringList kKeystrokes{QStringLiteral("а"), QStringLiteral("ал"), QStringLiteral("але"),
                              QStringLiteral("ален"), QStringLiteral("алена")};

constexpr int kDialogs = 10000;

QList<Models::AdminChatThread> dialogs()
{
    QList<Models::AdminChatThread> out;
    for (int i = 0; i < kDialogs; ++i) {
        Models::AdminChatThread t;
        t.id = QStringLiteral("ext:wa:7999%1").arg(i, 7, 10, QLatin1Char('0'));
        t.clientName = QString::fromUtf16(kFirst[i % 12]) + QLatin1Char(' ') + QString::fromUtf16(kLast[(i / 12) % 11]);
        t.lastSnippet = QString::fromUtf16(kSnippets[(i / 7) % 6]) + QStringLiteral(" #%1").arg(i);
        t.channel = Models::AdminChatChannel::wa;
        t.chip = QString::fromLatin1(kChips[i % 7]);
        t.unread = i % 5 == 0 ? 2 : 0;
        t.lastAt = QDateTime::fromSecsSinceEpoch(1700000000 - i * 60, QTimeZone::utc());
        out.append(t);
    }
    return out;
}

// The list after a live event: dialog `which` got a message and leads the list.
QList<Models::AdminChatThread> afterEvent(QList<Models::AdminChatThread> list, int which, int n)
{
    Models::AdminChatThread t = list.takeAt(which);
    t.lastSnippet = QStringLiteral("Новое сообщение %1").arg(n);
    t.unread += 1;
    list.prepend(t);
    return list;
}

void PlainScan(benchmark::State &state)
{
    const auto list = dialogs();
    QStringList folded;
    for (const auto &t : list)
        folded << Lumera::foldForSearch(QString(t.clientName + QLatin1Char(' ') + t.lastSnippet));
    for (auto _ : state) {
        for (const QString &key : kKeystrokes) {
            const QString needle = Lumera::foldForSearch(key);
            QList<int> hits;
            for (int i = 0; i < folded.size(); ++i)
                if (folded.at(i).contains(needle))
                    hits.append(i);
            benchmark::DoNotOptimize(hits);
        }
        // Back to the full list, as the field is cleared.
        QList<int> all;
        for (int i = 0; i < folded.size(); ++i)
            all.append(i);
        benchmark::DoNotOptimize(all);
    }
    state.counters["per_keystroke"] =
        benchmark::Counter(double(state.iterations()) * (kKeystrokes.size() + 1), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ListFilter(benchmark::State &state)
{
    Inbox::ThreadListModel model;
    model.setThreads(dialogs());
    for (auto _ : state) {
        for (const QString &key : kKeystrokes)
            model.setQuery(key);
        model.setQuery(QString());
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["per_keystroke"] =
        benchmark::Counter(double(state.iterations()) * (kKeystrokes.size() + 1), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void liveEvent(benchmark::State &state, const QString &query)
{
    Inbox::ThreadListModel model;
    const auto base = dialogs();
    model.setThreads(base);
    model.setQuery(query);
    // Prepared lists, so that only applying them is measured.
    QList<QList<Models::AdminChatThread>> events;
    for (int n = 0; n < 16; ++n)
        events.append(afterEvent(base, 100 + n * 517, n));
    int n = 0;
    for (auto _ : state) {
        model.setThreads(events.at(n++ % events.size()));
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void ListLiveEvent(benchmark::State &state)
{
    liveEvent(state, QString());
}

void ListLiveEventQuery(benchmark::State &state)
{
    liveEvent(state, QStringLiteral("але"));
}

} // namespace

BENCHMARK(PlainScan)->Unit(benchmark::kMillisecond);
BENCHMARK(ListFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(ListLiveEvent)->Unit(benchmark::kMillisecond);
BENCHMARK(ListLiveEventQuery)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
