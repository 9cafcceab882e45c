// Reading the outside AI service's answer into a review.
#include "insights/AIReviewPrompt.h"

#include "base/Background.h"
#include "insights/DeepSeek.h"

#include <QCoroFuture>
#include <QFuture>
#include <QJsonDocument>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <vector>

namespace Insights::AIReviewPrompt {

namespace {

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Ends a bare word (number, true, false, null or anything else the JSON
// reader then judges).
bool endsWord(char16_t c)
{
    return isSpace(c) || c == u',' || c == u'}' || c == u']' || c == u':' || c == u'{' || c == u'[' || c == u'"';
}

} // namespace

QList<qsizetype> wholeObjectsEndingAt(const QString &text, qsizetype last)
{
    // One pass from the end computes, for every position, where a value (an
    // object member list, an array element list) starting there would end;
    // each step only looks at later positions, so the whole is linear. The
    // structure is checked leniently (words and escapes are left to the JSON
    // reader), never more strictly than the reader.
    const qsizetype n = last + 1;
    if (last < 0 || last >= text.size() || text.at(last) != u'}')
        return {};
    const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
    constexpr qsizetype kFail = -1;
    std::vector<qsizetype> nextSolid(n + 1, n), nextQuote(n + 1, n), wordEnd(n + 1, n);
    for (qsizetype i = n - 1; i >= 0; --i) {
        nextSolid[i] = isSpace(t[i]) ? nextSolid[i + 1] : i;
        wordEnd[i] = endsWord(t[i]) ? i : wordEnd[i + 1];
        bool quote = t[i] == u'"';
        if (quote) {
            qsizetype backslashes = 0;
            for (qsizetype k = i - 1; k >= 0 && t[k] == u'\\'; --k)
                ++backslashes;
            quote = backslashes % 2 == 0;
        }
        nextQuote[i] = quote ? i : nextQuote[i + 1];
    }
    // The backslash runs above are counted once per quote; runs are disjoint
    // stretches before distinct quotes, so that too is linear.

    std::vector<qsizetype> value(n + 1, kFail), members(n + 1, kFail), elements(n + 1, kFail);
    auto at = [&](qsizetype i) -> char16_t { return i < n ? t[i] : u'\0'; };
    auto stringEnd = [&](qsizetype i) -> qsizetype {
        const qsizetype close = nextQuote[i + 1];
        return close < n ? close + 1 : kFail;
    };
    for (qsizetype i = n - 1; i >= 0; --i) {
        const char16_t c = t[i];
        // A value starting at i.
        if (c == u'{') {
            const qsizetype p = nextSolid[i + 1];
            value[i] = at(p) == u'}' ? p + 1 : at(p) == u'"' ? members[p] : kFail;
        } else if (c == u'[') {
            const qsizetype p = nextSolid[i + 1];
            value[i] = at(p) == u']' ? p + 1 : p < n ? elements[p] : kFail;
        } else if (c == u'"') {
            value[i] = stringEnd(i);
        } else if (!endsWord(c)) {
            value[i] = wordEnd[i];
        }
        // An object's members starting with a key at i, through the "}".
        if (c == u'"') {
            members[i] = kFail;
            const qsizetype keyEnd = stringEnd(i);
            const qsizetype colon = keyEnd == kFail ? n : nextSolid[keyEnd];
            if (at(colon) == u':') {
                const qsizetype v = nextSolid[colon + 1];
                const qsizetype end = v < n ? value[v] : kFail;
                const qsizetype r = end == kFail ? n : nextSolid[end];
                if (at(r) == u'}') {
                    members[i] = r + 1;
                } else if (at(r) == u',') {
                    const qsizetype next = nextSolid[r + 1];
                    members[i] = at(next) == u'"' ? members[next] : kFail;
                }
            }
        }
        // An array's elements starting at i, through the "]".
        {
            elements[i] = kFail;
            const qsizetype end = value[i];
            const qsizetype r = end == kFail ? n : nextSolid[end];
            if (at(r) == u']') {
                elements[i] = r + 1;
            } else if (at(r) == u',') {
                const qsizetype next = nextSolid[r + 1];
                elements[i] = next < n ? elements[next] : kFail;
            }
        }
    }
    QList<qsizetype> out;
    for (qsizetype i = 0; i < last; ++i)
        if (t[i] == u'{' && value[i] == n)
            out.append(i);
    return out;
}

AIReviewResult parse(const QString &answer)
{
    if (answer.size() > kMaxAnswerLength)
        throw AIReviewError::badJSON(answer.left(200));
    const QString fence = QStringLiteral("```");
    QString text = answer.trimmed();
    if (text.startsWith(fence)) {
        const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
        if (lineBreak >= 0)
            text = text.mid(lineBreak + 1);
        if (text.endsWith(fence))
            text.chop(3);
    }
    const qsizetype last = text.lastIndexOf(QLatin1Char('}'));
    if (last >= 0) {
        // Every other candidate is not one JSON object, which the reader
        // would only find out after reading it to its end.
        for (const qsizetype open : wholeObjectsEndingAt(text, last)) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(QStringView(text).mid(open, last - open + 1).toUtf8(), &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                continue;
            const auto review = AIReviewResult::fromJson(doc.object());
            if (review && !review->summary.trimmed().isEmpty())
                return *review;
        }
    }
    throw AIReviewError::badJSON(text);
}

namespace {

struct ParseOutcome {
    std::optional<AIReviewResult> review;
    std::exception_ptr failure;
};

} // namespace

QCoro::Task<AIReviewResult> parseOffThread(QString answer)
{
    auto promise = std::make_shared<QPromise<ParseOutcome>>();
    QFuture<ParseOutcome> future = promise->future();
    promise->start();
    Lumera::workerPool()->start([promise, answer = std::move(answer)] {
        ParseOutcome outcome;
        try {
            outcome.review = parse(answer);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    const ParseOutcome outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return *outcome.review;
}

} // namespace Insights::AIReviewPrompt
