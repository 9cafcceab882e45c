// Reading the outside AI service's answer: a nested answer of about 360 KB and
// 1.8 MB (the kind that once froze the window for seconds), beside the floor
// of one JSON read of the same object.
#include "insights/AIReviewPrompt.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

// A readable review whose "detailed" member holds `depth` nested objects and
// many "{" in texts, wrapped in prose.
QString nestedAnswer(int depth)
{
    QString text = QStringLiteral("Вот разбор:\n{\"summary\":\"Клиентка\",\"extra\":");
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("{\"a\":\"{ текст {\",\"b\":");
    text += QStringLiteral("1");
    text += QString(depth, u'}');
    text += QStringLiteral("}\nКонец.");
    return text;
}

void BM_Parse(benchmark::State &state)
{
    const QString answer = nestedAnswer(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Insights::AIReviewPrompt::parse(answer));
    state.SetBytesProcessed(state.iterations() * answer.size() * 2);
}

void BM_ReadOnceFloor(benchmark::State &state)
{
    const QString answer = nestedAnswer(int(state.range(0)));
    const qsizetype open = answer.indexOf(u'{');
    const qsizetype last = answer.lastIndexOf(u'}');
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(answer.mid(open, last - open + 1).toUtf8()));
    state.SetBytesProcessed(state.iterations() * answer.size() * 2);
}

// 900 levels stay inside the JSON reader's nesting limit; the length grows by
// repeating the answer's prose-free part in texts instead.
QString longAnswer(int kilo)
{
    QString text = QStringLiteral("{\"summary\":\"Клиентка\",\"detailed\":\"");
    for (int i = 0; i < kilo * 50; ++i)
        text += QStringLiteral("{ \\\"x\\\": { ");
    return text + QStringLiteral("\"}");
}

void BM_ParseLong(benchmark::State &state)
{
    const QString answer = longAnswer(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Insights::AIReviewPrompt::parse(answer));
    state.SetBytesProcessed(state.iterations() * answer.size() * 2);
}

void BM_ParseLongFloor(benchmark::State &state)
{
    const QString answer = longAnswer(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(answer.toUtf8()));
    state.SetBytesProcessed(state.iterations() * answer.size() * 2);
}

} // namespace

BENCHMARK(BM_Parse)->Arg(900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOnceFloor)->Arg(900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLong)->Arg(180)->Arg(900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLongFloor)->Arg(180)->Arg(900)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
