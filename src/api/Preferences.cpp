/*
 * Reads and patches the user's preferences through the shared request helpers, and flattens the
 * grouped answer of the global search into one list, leaving out groups and items that do not read
 * instead of failing.
 */
#include "api/Preferences.h"

#include "api/CrmRequests.h"
#include "api/Readers.h"

namespace Api {

using namespace CrmDetail;

namespace {
// Each key is both the member looked up in the answer and the prefix of its hits' ids, so changing
// one changes those ids too.
const char *const kSearchGroups[] = {"clients",  "deals",    "leads",        "rawLeads",     "messages",
                                     "payments", "comments", "chatMessages", "emailMessages"};
} // namespace

QCoro::Task<QJsonObject> getPreferences(QString token)
{
    const Response resp = co_await getChecked(QStringLiteral("/api/preferences"), token);
    co_return parseObject(resp.body, ScalarRoot::ParseError);
}

QCoro::Task<void> patchPreferences(QJsonObject preferences, QString token)
{
    co_await sendChecked(jsonRequest(QStringLiteral("/api/preferences"), "PATCH", preferences, token));
}

QCoro::Task<QList<SearchHitServer>> globalSearch(QString text, QString token)
{
    const QString path = withQuery(QStringLiteral("/api/admin/search"), {
                                                                             {QStringLiteral("q"), text},
                                                                             {QStringLiteral("extended"), QStringLiteral("true")},
                                                                             {QStringLiteral("limit"), QStringLiteral("8")},
                                                                         });
    const Response resp = co_await getChecked(path, token);
    const QJsonObject root = parseObject(resp.body, ScalarRoot::ParseError);
    QList<SearchHitServer> hits;
    for (const char *key : kSearchGroups) {
        const QString group = QString::fromLatin1(key);
        const auto groupObject = Read::object(root, key);
        if (!groupObject)
            continue;
        // One entry that is not an object empties this group's whole list; the other groups still
        // give theirs.
        for (const QJsonObject &item : Read::objects(*groupObject, "items")) {
            // An id must be a JSON string: an item with a numeric id is dropped.
            const auto id = Read::text(item, "id");
            if (!id)
                continue;
            // The prefix keeps equal ids of different groups apart: "7" becomes "clients:7" or
            // "deals:7".
            hits.append(SearchHitServer{group + QLatin1Char(':') + *id, Read::textOr(item, "type", group),
                                        Read::textOr(item, "title"), Read::textOr(item, "subtitle"),
                                        Read::textOr(item, "href")});
        }
    }
    co_return hits;
}

} // namespace Api
