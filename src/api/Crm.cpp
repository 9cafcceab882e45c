/*
 * Reads CRM clients and everything listed under one client, turning loose JSON into typed records.
 * A public coroutine builds its address, clientObject fetches and parses the answer, and mapList
 * passes the rows under a given key to a mapper from the unnamed namespace. A mapper returns
 * nullopt when a field it cannot do without is absent, and that row is dropped while the rest of
 * the list survives. Other fields stay optional or take a default. commentCopies is the exception:
 * it makes no request and searches a bundle already read.
 */
#include "api/Crm.h"

#include "api/CrmRequests.h"
#include "api/Members.h"
#include "api/Readers.h"
#include "api/WriteCheck.h"
#include "base/Numbers.h"

namespace Api {

using namespace CrmDetail;

namespace {

// The title used when the answer has none, shared by enrollments and by course comment groups.
const QString kCourse = QStringLiteral("Курс");

// A JSON number (true/false as 1/0) cut toward zero; a numeric text, a missing
// value or one outside the 64-bit range gives 0.
int64_t countOf(const QJsonObject &o, const char *key)
{
    // A progress of 57.9 becomes 57, and a missing key becomes 0, so callers cannot tell an absent
    // count from a real zero.
    return Lumera::truncToInt64(Read::jsonNumber(o, key).value_or(0.0));
}

// These are the names clientFromItem looks up through k["…"]. A field newly read there needs its
// name in this list, with the template argument kept equal to the number of names; the list stands
// in alphabetical order.
constexpr Read::MemberKeys<14> kClientKeys{{"avatarUrl", "createdAt", "customerStatus", "email", "firstName", "id",
                                            "lastName", "ltv", "phone", "phones", "primaryPhone", "purchaseSum",
                                            "tags", "unick"}};

std::optional<Models::AdminClient> clientFromItem(const QJsonObject &o)
{
    constexpr const auto &k = kClientKeys;
    const Read::Members m(o, k);
    // The id is the one required field: without it the item is rejected and mapList leaves it out.
    auto id = Read::text(m[k["id"]]);
    if (!id)
        return std::nullopt;
    Models::AdminClient c;
    c.id = std::move(*id);
    c.firstName = Read::text(m[k["firstName"]]);
    c.lastName = Read::text(m[k["lastName"]]);
    // The order of preference is "primaryPhone", then "phone", then the first entry of "phones".
    // The list is tested for being empty because first() must not be called on an empty list.
    if (auto primary = Read::text(m[k["primaryPhone"]]))
        c.phone = std::move(primary);
    else if (auto phone = Read::text(m[k["phone"]]))
        c.phone = std::move(phone);
    else if (auto phones = Read::texts(m[k["phones"]]); phones && !phones->isEmpty())
        c.phone = phones->first();
    c.email = Read::text(m[k["email"]]);
    // "purchaseSum" wins whenever the key is there, even when it does not read.
    const QJsonValue purchaseSum = m[k["purchaseSum"]];
    // With {"purchaseSum": null, "ltv": 500} the 500 is not used, because a null member is present
    // and so not undefined. Only a missing "purchaseSum" lets "ltv" through.
    c.ltv = purchaseSum.isUndefined() ? Read::optNumber(m[k["ltv"]]) : Read::optNumber(purchaseSum);
    c.createdAt = Read::timestamp(m[k["createdAt"]]);
    c.unick = Read::text(m[k["unick"]]);
    c.avatarUrl = Read::nonEmptyText(m[k["avatarUrl"]]);
    c.tags = Read::texts(m[k["tags"]]);
    c.customerStatus = Read::text(m[k["customerStatus"]]);
    return c;
}

std::optional<ClientBundleDeal> dealFromJson(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    if (!id)
        return std::nullopt;
    ClientBundleDeal d;
    d.id = *id;
    d.dealNumber = Read::text(o, "dealNumber");
    d.status = Read::textOr(o, "status");
    d.createdAt = Read::timestamp(o, "createdAt");
    // The first position with a title of either kind ends the search, and within one position
    // "productTitle" goes before "title". For [{}, {"title": "A"}, {"productTitle": "B"}] the
    // product is "A".
    for (const QJsonObject &position : Read::objects(o, "DealItem")) {
        if (auto title = Read::text(position, "productTitle")) {
            d.product = title;
            break;
        }
        if (auto title = Read::text(position, "title")) {
            d.product = title;
            break;
        }
    }
    return d;
}

std::optional<ClientBundleEnrollment> enrollmentFromJson(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    if (!id)
        return std::nullopt;
    ClientBundleEnrollment e;
    e.id = *id;
    // An absent "Course" object reads as an empty one, so it ends at the same default title as a
    // course without a title.
    e.courseTitle = Read::text(Read::objectOrEmpty(o, "Course"), "title").value_or(kCourse);
    e.streamName = Read::text(Read::objectOrEmpty(o, "CourseStream"), "name");
    e.status = Read::text(o, "status");
    e.startedAt = Read::timestamp(o, "startedAt");
    // Without a "progress" object the three counts below come out as 0, and the enrollment is
    // still kept.
    const QJsonObject progress = Read::objectOrEmpty(o, "progress");
    e.totalLessons = countOf(progress, "totalLessons");
    e.completedLessons = countOf(progress, "completedLessons");
    e.progressPercent = countOf(progress, "progressPercent");
    return e;
}

std::optional<ClientBundleComment> bundleCommentFromJson(const QJsonObject &o)
{
    // Both are required because commentCopies compares the text and returns the id.
    const auto id = Read::text(o, "id");
    const auto text = Read::text(o, "text");
    if (!id || !text)
        return std::nullopt;
    // The values are matched to the struct's fields by position. Swapping two fields of the same
    // type in the header would compile and silently mix them up; the task and lead mappers below
    // depend on the field order in the same way.
    return ClientBundleComment{*id, *text, Read::textOr(o, "authorName"), Read::timestamp(o, "createdAt")};
}

std::optional<ClientBundleTask> taskFromJson(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    const auto title = Read::text(o, "title");
    if (!id || !title)
        return std::nullopt;
    return ClientBundleTask{*id, *title, Read::timestamp(o, "dueDate"), Read::boolean(o, "completed")};
}

std::optional<ClientBundleLead> leadFromJson(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    if (!id)
        return std::nullopt;
    // The server's "rawLeadNumber" lands in the field called number, the second one of the struct.
    return ClientBundleLead{*id, Read::text(o, "rawLeadNumber"), Read::text(o, "status"),
                            Read::text(o, "landingSlug"), Read::timestamp(o, "createdAt")};
}

std::optional<ClientPagePayment> paymentFromJson(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    if (!id)
        return std::nullopt;
    ClientPagePayment p;
    p.id = *id;
    // A payment without a numeric amount stays in the list with 0, whereas a timeline event keeps
    // its amount optional.
    p.amount = Read::jsonNumber(o, "amount").value_or(0.0);
    p.currency = Read::textOr(o, "currency", QStringLiteral("RUB"));
    p.status = Read::textOr(o, "status");
    p.provider = Read::text(o, "provider");
    p.createdAt = Read::timestamp(o, "createdAt");
    p.description = Read::text(o, "description");
    p.dealNumber = Read::text(o, "dealNumber");
    return p;
}

std::optional<Models::ClientCourseSummary> summaryFromJson(const QJsonObject &o)
{
    // Both ids are required here, unlike in the other row mappers that need an id alone; a summary
    // lacking either one is dropped.
    const auto enrollmentId = Read::text(o, "enrollmentId");
    const auto courseId = Read::text(o, "courseId");
    if (!enrollmentId || !courseId)
        return std::nullopt;
    Models::ClientCourseSummary s;
    s.enrollmentId = *enrollmentId;
    s.courseId = *courseId;
    s.courseTitle = Read::text(o, "courseTitle");
    s.streamName = Read::text(o, "streamName");
    s.status = Read::textOr(o, "status");
    s.startedAt = Read::timestamp(o, "startedAt");
    s.lessonsTotal = countOf(o, "lessonsTotal");
    s.lessonsViewed = countOf(o, "lessonsViewed");
    s.lessonsDone = countOf(o, "lessonsDone");
    return s;
}

std::optional<Models::ClientEvent> eventFromJson(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    const auto kindText = Read::text(o, "kind");
    const auto at = Read::timestamp(o, "at");
    const auto title = Read::text(o, "title");
    // An event needs a readable time as well as its id, kind and title, because the record holds
    // these as plain values and not as optionals.
    if (!id || !kindText || !at || !title)
        return std::nullopt;
    Models::ClientEvent e;
    e.id = *id;
    // A kind the enum does not know becomes unknown, so a new server kind still shows up as a row.
    // A missing kind was already rejected above.
    e.kind = Models::fromRaw<Models::ClientEventKind>(*kindText).value_or(Models::ClientEventKind::unknown);
    e.at = *at;
    e.title = *title;
    e.subtitle = Read::text(o, "subtitle");
    e.amount = Read::optNumber(o, "amount");
    e.currency = Read::text(o, "currency");
    e.provider = Read::text(o, "provider");
    e.channel = Read::text(o, "channel");
    e.chatId = Read::text(o, "chatId");
    e.dealId = Read::text(o, "dealId");
    e.leadId = Read::text(o, "leadId");
    e.paymentId = Read::text(o, "paymentId");
    e.instanceLabel = Read::text(o, "instanceLabel");
    e.threadId = Read::text(o, "threadId");
    e.messageId = Read::text(o, "messageId");
    return e;
}

std::optional<ClientChannel> channelFromJson(const QJsonObject &o)
{
    const auto instance = Read::text(o, "instance");
    if (!instance)
        return std::nullopt;
    ClientChannel c;
    c.id = *instance;
    c.instance = *instance;
    c.label = Read::textOr(o, "label");
    c.threadId = Read::text(o, "threadId");
    // threadId must be filled before this line, since its presence is the default passed for
    // existingThread: {"instance": "a", "threadId": "7"} gives true, and without the thread id the
    // same row gives false.
    c.existingThread = Read::boolean(o, "existingThread", c.threadId.has_value());
    return c;
}

// Joins the non-empty name parts with a space: "A" and "B" give "A B", and "A" alone gives "A"
// with no trailing space. When both parts are empty the email is used, and without an author
// object the result is an empty string.
QString authorName(const QJsonObject &comment)
{
    const auto author = Read::object(comment, "author");
    if (!author)
        return QString();
    QStringList names;
    for (const char *key : {"firstName", "lastName"}) {
        const QString part = Read::textOr(*author, key);
        if (!part.isEmpty())
            names << part;
    }
    const QString joined = names.join(QLatin1Char(' '));
    return joined.isEmpty() ? Read::textOr(*author, "email") : joined;
}

std::optional<CourseCommentsGroup::Comment> courseCommentFromJson(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    const auto text = Read::text(o, "text");
    if (!id || !text)
        return std::nullopt;
    return CourseCommentsGroup::Comment{*id, *text, authorName(o), Read::boolean(o, "authorIsStaff"),
                                        Read::timestamp(o, "createdAt"), Read::text(o, "resourceTitle")};
}

std::optional<CourseCommentsGroup> groupFromJson(const QJsonObject &o)
{
    const auto courseId = Read::text(o, "courseId");
    if (!courseId)
        return std::nullopt;
    CourseCommentsGroup g;
    g.courseId = *courseId;
    g.courseTitle = Read::textOr(o, "courseTitle", kCourse);
    // Unreadable comments are skipped one by one. The group itself is kept even when none remain,
    // so callers must expect an empty list.
    for (const QJsonObject &c : Read::objects(o, "comments"))
        if (auto comment = courseCommentFromJson(c))
            g.comments.append(std::move(*comment));
    return g;
}

// Every element of `key` through `map`, rejected ones dropped, order kept.
template<typename Map>
auto mapList(const QJsonObject &root, const char *key, Map map)
{
    using Row = typename std::invoke_result_t<Map, const QJsonObject &>::value_type;
    // Row is the type inside the optional that the mapper returns, so a new mapper needs no change
    // here as long as it returns an optional.
    QList<Row> out;
    for (const QJsonObject &o : Read::objects(root, key))
        if (auto row = map(o))
            out.append(std::move(*row));
    return out;
}

// The common fetch of the reads below. It hands back the root as an object, and the caller picks
// the key its rows stand under.
QCoro::Task<QJsonObject> clientObject(QString path, QString token)
{
    const Response resp = co_await getChecked(path, token);
    co_return parseObject(resp.body);
}

} // namespace

QCoro::Task<QList<Models::AdminClient>> clients(QString token, std::optional<QString> search, std::optional<QString> tag)
{
    QueryItems query{
        {QStringLiteral("page"), QStringLiteral("1")},
        {QStringLiteral("pageSize"), QStringLiteral("5000")},
        {QStringLiteral("sortBy"), QStringLiteral("createdAt")},
        {QStringLiteral("sortOrder"), QStringLiteral("desc")},
    };
    // An empty search is treated like none, so clearing a search field leads back to the
    // unfiltered list. The tag below follows the same rule.
    if (search && !search->isEmpty())
        query.append({QStringLiteral("q"), *search});
    if (tag && !tag->isEmpty())
        query.append({QStringLiteral("tag"), *tag});
    const QJsonObject root = co_await clientObject(withQuery(QStringLiteral("/api/crm/clients"), query), token);
    co_return mapList(root, "items", clientFromItem);
}

QList<QString> commentCopies(const ClientBundle &bundle, const QString &text, const QDateTime &startedAt)
{
    QList<QString> ids;
    for (const ClientBundleComment &c : bundle.comments)
        if (matchesRecentText(text, startedAt, c.text, c.createdAt.value_or(QDateTime())))
            ids.append(c.id);
    return ids;
}

QCoro::Task<ClientBundle> clientBundle(QString id, QString token)
{
    // One request fills the whole bundle. A section with unreadable rows loses those rows without
    // affecting the other sections.
    const QJsonObject o = co_await clientObject(clientPath(id), token);
    ClientBundle b;
    b.deals = mapList(o, "deals", dealFromJson);
    b.enrollments = mapList(o, "enrollments", enrollmentFromJson);
    b.comments = mapList(o, "comments", bundleCommentFromJson);
    b.tasks = mapList(o, "tasks", taskFromJson);
    b.rawLeads = mapList(o, "rawLeads", leadFromJson);

    b.firstName = Read::text(o, "firstName");
    b.lastName = Read::text(o, "lastName");
    b.unick = Read::text(o, "unick");
    b.email = Read::text(o, "email");
    // An absent list becomes an empty one here, as for the tags below, so users of the bundle need
    // no separate check for a missing list.
    b.phones = Read::texts(o, "phones").value_or(QStringList());
    b.createdAt = Read::timestamp(o, "createdAt");
    b.customerStatus = Read::text(o, "customerStatus");
    if (const auto networks = Read::object(o, "socialNetworks")) {
        // Networks whose value is empty or not text are left out: {"a": "", "b": "x"} keeps just
        // "b".
        for (auto it = networks->begin(); it != networks->end(); ++it)
            if (auto value = Read::nonEmptyText(it.value()))
                b.socialNetworks.insert(it.key(), *value);
    }
    b.ltv = num(o.value(QLatin1String("ltv")));
    b.ltv2 = num(o.value(QLatin1String("ltv2")));
    b.tags = Read::texts(o, "tags").value_or(QStringList());
    co_return b;
}

QCoro::Task<QList<ClientPagePayment>> clientPayments(QString id, QString token)
{
    const QJsonObject root = co_await clientObject(clientPath(id, QStringLiteral("/payments")), token);
    co_return mapList(root, "items", paymentFromJson);
}

QCoro::Task<QList<Models::ClientCourseSummary>> courses(QString clientId, QString token)
{
    const QJsonObject root = co_await clientObject(clientPath(clientId, QStringLiteral("/courses-summary")), token);
    co_return mapList(root, "items", summaryFromJson);
}

QCoro::Task<QList<Models::ClientEvent>> timeline(QString clientId, QString token)
{
    const QJsonObject root = co_await clientObject(clientPath(clientId, QStringLiteral("/timeline")), token);
    co_return mapList(root, "items", eventFromJson);
}

QCoro::Task<QList<ClientChannel>> availableChannels(QString clientId, QString token)
{
    const QJsonObject root = co_await clientObject(clientPath(clientId, QStringLiteral("/available-channels")), token);
    // The rows stand under "channels" in this answer, and under "groups" in the next one, not
    // under "items" as in the three reads above.
    co_return mapList(root, "channels", channelFromJson);
}

QCoro::Task<QList<CourseCommentsGroup>> clientAllComments(QString id, QString token)
{
    const QJsonObject root = co_await clientObject(clientPath(id, QStringLiteral("/all-comments")), token);
    co_return mapList(root, "groups", groupFromJson);
}

} // namespace Api
