// The AI review's answer: the chat service's body, the review text inside it
// (fences, prose, many braces) and the saved history form. The search for
// the review object hands the JSON reader every candidate it would accept.
#include "../tests/support/ObjectsByTheReader.h"
#include "FuzzSupport.h"
#include "insights/AIReviewPrompt.h"
#include "insights/AIReviewRecords.h"
#include "insights/DeepSeek.h"

#include <QJsonArray>

using namespace Insights;
using TestSupport::objectsByTheReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = Fuzz::body(data, size);
    try {
        DeepSeekClient::readAnswer(body, AIReviewModel::flash);
    } catch (const Lumera::Error &) {
    }

    const QString text = QString::fromUtf8(body);
    try {
        const AIReviewResult review = AIReviewPrompt::parse(text);
        FUZZ_CHECK(!review.summary.trimmed().isEmpty());
        review.plainText(QStringLiteral("m"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    } catch (const AIReviewError &e) {
        FUZZ_CHECK(e.kind() == AIReviewError::Kind::badJSON);
    }

    const qsizetype last = text.lastIndexOf(u'}');
    if (last >= 0 && text.size() <= 512) {
        const QList<qsizetype> found = AIReviewPrompt::wholeObjectsEndingAt(text, last);
        for (const qsizetype open : objectsByTheReader(text, last))
            FUZZ_CHECK(found.contains(open));
    }

    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        if (const auto entry = AIReviewHistoryEntry::fromJson(doc.object())) {
            const auto back = AIReviewHistoryEntry::fromJson(entry->toJson());
            FUZZ_CHECK(back.has_value());
        }
    } else if (doc.isArray()) {
        for (const QJsonValue &v : doc.array())
            AIReviewHistoryEntry::fromJson(v);
    }
    return 0;
}
