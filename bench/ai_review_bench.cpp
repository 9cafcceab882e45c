// Reading the outside AI service's answer when no candidate object holds a
// review (a blank summary): nested objects with wide members, 73 and 393
// thousand characters, beside the floor of one JSON read of the same text. Each nested
// "{" starts a candidate that a reader taking every candidate in turn would
// read to its end.
#include "insights/AIReviewPrompt.h"
#include "insights/DeepSeek.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

// `depth` nested objects, each with `width` number members before the next level.
QString nestedAnswer(int depth, int width)
{
    QString level = QStringLiteral("{");
    for (int i = 0; i < width; ++i)
        level += QStringLiteral("\"m%1\":%2,").arg(i).arg(i * 7);
    level += QStringLiteral("\"next\":");
    QString text = QStringLiteral("Разбор:\n{\"summary\":\"\",\"detailed\":");
    for (int i = 0; i < depth; ++i)
        text += level;
    text += QStringLiteral("0");
    text += QString(depth, u'}');
    text += QStringLiteral("}");
    return text;
}

void BM_ParseWithoutReview(benchmark::State &state)
{
    const QString answer = nestedAnswer(400, int(state.range(0)));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(Insights::AIReviewPrompt::parse(answer));
        } catch (const Insights::AIReviewError &) {
        }
    }
    state.counters["chars"] = double(answer.size());
}

void BM_ReadOnceFloor(benchmark::State &state)
{
    const QString answer = nestedAnswer(400, int(state.range(0)));
    const qsizetype open = answer.indexOf(u'{');
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(answer.mid(open).toUtf8()));
    state.counters["chars"] = double(answer.size());
}

} // namespace

BENCHMARK(BM_ParseWithoutReview)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOnceFloor)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
