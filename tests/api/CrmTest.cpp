// The client list, the client card bundle and the lists under one client's
// address, against the scripted stub.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/Crm.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Pins down how the CRM read calls build their requests and turn JSON into model values. A test
// scripts a reply on the stub, awaits a call, then checks the parsed result or the request the
// stub recorded. Tables run many payloads through one call, setting a new reply for the same path
// on each pass. The common pattern is leniency: an entry without a usable id is dropped and a
// wrong outer shape gives an empty result, while an error status or text that is not JSON makes
// the call fail. The token here is the one the header checks expect after "Bearer".
const QString kToken = QStringLiteral("tk");

class Crm : public StubApiTest {
protected:
    // The slug handed to the base is the value the query test expects in the x-school-slug header.
    Crm() : StubApiTest(QStringLiteral("mama")) {}
};

// ISODateWithMs reads texts with or without a fraction, and the trailing Z makes the result UTC. A
// mistyped literal gives an invalid QDateTime instead of an error, so it would surface as a failed
// comparison with a valid date.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

} // namespace

// ---------------------------------------------------------------- client list

TEST_F(Crm, ClientListQueryKeepsOrderAndSkipsEmptyFilters)
{
    // One registration serves all the cases although their queries differ, so the stub matches on
    // the path alone. The list is empty because just the request matters here.
    stub.on("GET", "/api/crm/clients", StubReply::json(R"({"items":[]})"));
    struct Case {
        std::optional<QString> search, tag;
        QByteArray target;
    };
    // The list is requested as a single page of up to 5000 clients, newest first. Filters are
    // appended after this fixed part, q before tag.
    const QByteArray base = "/api/crm/clients?page=1&pageSize=5000&sortBy=createdAt&sortOrder=desc";
    // A missing filter and an empty one give the same address, but spaces are kept: " x " becomes
    // %20x%20 and is not trimmed. Reserved characters are percent-encoded: a bare + could be read
    // as a space, so it becomes %2B, and & = # become %26 %3D %23 so that a tag cannot end its own
    // parameter or start a fragment.
    const Case cases[] = {
        {std::nullopt, std::nullopt, base},
        {QString(), QString(), base},
        {QStringLiteral("Анна +7"), std::nullopt, base + "&q=%D0%90%D0%BD%D0%BD%D0%B0%20%2B7"},
        {std::nullopt, QStringLiteral("a&b=c#d"), base + "&tag=a%26b%3Dc%23d"},
        {QStringLiteral(" x "), QStringLiteral("отложенные"),
         base + "&q=%20x%20&tag=%D0%BE%D1%82%D0%BB%D0%BE%D0%B6%D0%B5%D0%BD%D0%BD%D1%8B%D0%B5"},
    };
    for (const Case &c : cases) {
        // Adds the case to failure messages raised in this pass, since the line number is the same
        // for all the cases.
        SCOPED_TRACE(c.target.toStdString());
        const auto out = await(Api::clients(kToken, c.search, c.tag));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        // The raw bytes are compared, so the order and the encoding of the parameters are fixed,
        // not just their decoded values.
        EXPECT_EQ(stub.last().target, c.target);
        EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
        EXPECT_EQ(stub.last().header("x-school-slug"), "mama");
    }
}

// primaryPhone comes before phone, and phone before the first entry of phones. The fallback goes
// by type, not content: an empty text counts as found and stops the search, while 5 or null passes
// to the next key. phones must hold nothing but text, so ["+7922",5] gives no phone at all.
TEST_F(Crm, ClientListPhoneFallbacks)
{
    struct Case {
        const char *item;
        // nullopt means no key held a usable phone, while QString() means a key held an empty
        // text. The optional comparison below keeps the two apart.
        std::optional<QString> phone;
    };
    const Case cases[] = {
        {R"({"id":"1","primaryPhone":"+7900","phone":"+7911","phones":["+7922"]})", QStringLiteral("+7900")},
        {R"({"id":"1","primaryPhone":"","phone":"+7911"})", QString()},
        {R"({"id":"1","primaryPhone":5,"phone":"+7911","phones":["+7922"]})", QStringLiteral("+7911")},
        {R"({"id":"1","phones":["+7922","+7933"]})", QStringLiteral("+7922")},
        {R"({"id":"1","phones":[]})", std::nullopt},
        {R"({"id":"1","phones":["+7922",5]})", std::nullopt},
        {R"({"id":"1","phone":null,"phones":["+7922"]})", QStringLiteral("+7922")},
        {R"({"id":"1"})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        stub.on("GET", "/api/crm/clients", StubReply::json(QByteArray(R"({"items":[)") + c.item + "]}"));
        const auto out = await(Api::clients(kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        ASSERT_EQ(out.value->size(), 1);
        EXPECT_EQ(out.value->at(0).phone, c.phone);
    }
}

// Here the choice goes by the presence of the key, not by its type as with phones: a purchaseSum
// of null or "1 500" gives no sum and does not fall back to the ltv of 10. The chosen value is
// read leniently: "1500.50" gives 1500.5, "2e3" gives 2000 and true gives 1.
TEST_F(Crm, ClientListLtvFallbacks)
{
    struct Case {
        const char *item;
        std::optional<double> ltv;
    };
    const Case cases[] = {
        {R"({"id":"1","purchaseSum":2500,"ltv":10})", 2500.0},
        {R"({"id":"1","purchaseSum":null,"ltv":10})", std::nullopt},
        {R"({"id":"1","purchaseSum":"1500.50","ltv":10})", 1500.5},
        {R"({"id":"1","purchaseSum":"1 500","ltv":10})", std::nullopt},
        {R"({"id":"1","purchaseSum":"2e3"})", 2000.0},
        {R"({"id":"1","purchaseSum":true})", 1.0},
        {R"({"id":"1","ltv":"700"})", 700.0},
        {R"({"id":"1","ltv":null})", std::nullopt},
        {R"({"id":"1"})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        stub.on("GET", "/api/crm/clients", StubReply::json(QByteArray(R"({"items":[)") + c.item + "]}"));
        const auto out = await(Api::clients(kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        ASSERT_EQ(out.value->size(), 1);
        EXPECT_EQ(out.value->at(0).ltv, c.ltv);
    }
}

// The id must be text, so the number 7 is not turned into "7". Of the four items two remain, which
// puts c1 at index 0 and c2 at index 1.
TEST_F(Crm, ClientListMapsFieldsAndDropsItemsWithoutTextId)
{
    stub.on("GET", "/api/crm/clients", StubReply::json(R"({"items":[
        {"id":7,"firstName":"Номер"},
        {"firstName":"Без id"},
        {"id":"c1","firstName":"Анна","lastName":"Петрова","email":"a@x.ru","createdAt":"2024-05-01T10:20:30.123Z",
         "unick":"U1","avatarUrl":"/a.png","tags":["VIP","ГВ"],"customerStatus":"active","coursesCount":4},
        {"id":"c2","avatarUrl":"","tags":["VIP",3]}
    ]})"));
    const auto out = await(Api::clients(kToken));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    ASSERT_EQ(out.value->size(), 2);
    const Models::AdminClient &a = out.value->at(0);
    EXPECT_EQ(a.id, QStringLiteral("c1"));
    EXPECT_EQ(a.firstName, QStringLiteral("Анна"));
    EXPECT_EQ(a.lastName, QStringLiteral("Петрова"));
    EXPECT_EQ(a.email, QStringLiteral("a@x.ru"));
    EXPECT_EQ(a.createdAt, utc("2024-05-01T10:20:30.123Z"));
    EXPECT_EQ(a.unick, QStringLiteral("U1"));
    EXPECT_EQ(a.avatarUrl, QStringLiteral("/a.png"));
    EXPECT_EQ(a.tags, (QStringList{QStringLiteral("VIP"), QStringLiteral("ГВ")}));
    EXPECT_EQ(a.customerStatus, QStringLiteral("active"));
    // The payload does carry a 4, so nullopt here shows that the field is ignored, not that it was
    // absent.
    EXPECT_EQ(a.coursesCount, std::nullopt) << "not read from the list";
    const Models::AdminClient &b = out.value->at(1);
    EXPECT_EQ(b.id, QStringLiteral("c2"));
    // An empty avatar address counts as none, although an empty phone is kept as an empty text.
    EXPECT_EQ(b.avatarUrl, std::nullopt);
    // One entry that is not text discards the whole list: ["VIP",3] does not become just VIP.
    EXPECT_EQ(b.tags, std::nullopt);
}

// Keeps three outcomes apart: valid JSON of a wrong shape succeeds with no clients, text that is
// not JSON fails with JsonError, and an error status fails with ApiError. A 5 among the items
// empties the whole list, whereas an object without an id costs just itself.
TEST_F(Crm, ClientListShapesAndFailures)
{
    struct Case {
        QByteArray body;
        int status;
        QString error; // empty: succeeds with no clients
        bool jsonError = false;
    };
    const Case cases[] = {
        {R"({"items":[{"id":"1"},5]})", 200, QString()},
        {R"([{"id":"1"}])", 200, QString()},
        {R"({"clients":[{"id":"1"}]})", 200, QString()},
        {"42", 200, QString()},
        {"<html>", 200, QString(), true},
        {R"({"items":[{"id":"1"}]})", 401, QStringLiteral("Ошибка сервера (401)")},
        {R"({"message":"нет"})", 500, QStringLiteral("Ошибка сервера (500)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("GET", "/api/crm/clients", StubReply::json(c.body, c.status));
        const auto out = await(Api::clients(kToken));
        // Tested first because error is empty for this case as well, and the last branch would
        // then expect success.
        if (c.jsonError) {
            EXPECT_TRUE(out.failedWith<Lumera::JsonError>());
        } else if (!c.error.isEmpty()) {
            // The status decides, not the body: the 401 reply carries a well-formed list, and the
            // message inside the 500 reply does not reach errorText.
            EXPECT_TRUE(out.failedWith<Api::ApiError>());
            EXPECT_EQ(out.errorText, c.error);
        } else {
            ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
            EXPECT_TRUE(out.value->isEmpty());
        }
    }
}

// ---------------------------------------------------------------- client bundle

TEST_F(Crm, BundleMapsProfileAndLists)
{
    // Good and bad entries sit side by side, so the sizes asserted below show what was dropped:
    // the deal, enrollment and raw lead without an id, the comment without text and the task
    // without a title.
    stub.on("GET", "/api/crm/clients/c1", StubReply::json(R"({
        "firstName":"Анна","lastName":"Петрова","unick":"U1","email":"a@x.ru",
        "phones":["+7900","+7911"],"createdAt":"2024-05-01T10:20:30Z","customerStatus":"vip",
        "socialNetworks":{"telegram":"@anna","vk":"","ok":5},
        "ltv":"1500.00","tags":["VIP"],
        "deals":[
          {"id":"d1","dealNumber":"D-1","status":"paid","createdAt":"2024-05-02T00:00:00Z",
           "DealItem":[{"productTitle":null,"title":"Первая"},{"productTitle":"Вторая"}]},
          {"id":"d2","DealItem":[{"price":1},{"productTitle":"Позиция"}]},
          {"id":"d3"},
          {"dealNumber":"D-4"}
        ],
        "enrollments":[
          {"id":"e1","status":"active","startedAt":"2024-05-03T00:00:00Z","Course":{"title":"Сон"},
           "CourseStream":{"name":"Май"},"progress":{"totalLessons":10,"completedLessons":3.7,"progressPercent":"30"}},
          {"id":"e2","progress":{"totalLessons":1e20,"completedLessons":-2.5}},
          {"status":"x"}
        ],
        "comments":[{"id":"k1","text":"Звонить","authorName":"Ирина","createdAt":"2024-05-04T00:00:00Z"},
                    {"id":"k2"},{"id":"k3","text":""}],
        "tasks":[{"id":"t1","title":"Позвонить","dueDate":"2024-05-05T00:00:00Z","completed":true},
                 {"id":"t2","title":"Письмо","completed":1},{"id":"t3"}],
        "rawLeads":[{"id":"r1","rawLeadNumber":"L-1","status":"new","landingSlug":"kurs","createdAt":"2024-05-06T00:00:00Z"},
                    {"rawLeadNumber":"L-2"}]
    })"));
    const auto out = await(Api::clientBundle(QStringLiteral("c1"), kToken));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    const Api::ClientBundle &b = *out.value;
    EXPECT_EQ(b.firstName, QStringLiteral("Анна"));
    EXPECT_EQ(b.lastName, QStringLiteral("Петрова"));
    EXPECT_EQ(b.unick, QStringLiteral("U1"));
    EXPECT_EQ(b.email, QStringLiteral("a@x.ru"));
    EXPECT_EQ(b.phones, (QStringList{QStringLiteral("+7900"), QStringLiteral("+7911")}));
    EXPECT_EQ(b.createdAt, utc("2024-05-01T10:20:30Z"));
    EXPECT_EQ(b.customerStatus, QStringLiteral("vip"));
    // Bad values are left out one by one here: the empty vk and the numeric ok disappear while
    // telegram stays. A bad tag, by contrast, voids its whole list.
    EXPECT_EQ(b.socialNetworks, (QMap<QString, QString>{{QStringLiteral("telegram"), QStringLiteral("@anna")}}));
    // Sums may arrive as text, so "1500.00" reads as 1500. The absent ltv2 becomes 0 instead of an
    // empty optional.
    EXPECT_EQ(b.ltv, 1500.0);
    EXPECT_EQ(b.ltv2, 0.0);
    EXPECT_EQ(b.tags, QStringList{QStringLiteral("VIP")});

    ASSERT_EQ(b.deals.size(), 3);
    EXPECT_EQ(b.deals[0].id, QStringLiteral("d1"));
    EXPECT_EQ(b.deals[0].dealNumber, QStringLiteral("D-1"));
    EXPECT_EQ(b.deals[0].status, QStringLiteral("paid"));
    EXPECT_EQ(b.deals[0].product, QStringLiteral("Первая")) << "first position's title beats a later productTitle";
    // A position with no title is passed over, so d2 takes its name from the second one. d3 has no
    // positions and therefore no product.
    EXPECT_EQ(b.deals[1].product, QStringLiteral("Позиция"));
    EXPECT_EQ(b.deals[1].status, QString());
    EXPECT_EQ(b.deals[2].product, std::nullopt);

    ASSERT_EQ(b.enrollments.size(), 2);
    EXPECT_EQ(b.enrollments[0].courseTitle, QStringLiteral("Сон"));
    EXPECT_EQ(b.enrollments[0].streamName, QStringLiteral("Май"));
    EXPECT_EQ(b.enrollments[0].status, QStringLiteral("active"));
    EXPECT_EQ(b.enrollments[0].totalLessons, 10);
    // Fractions are cut toward zero, not rounded down: 3.7 gives 3, and the -2.5 below gives -2
    // where rounding down would give -3.
    EXPECT_EQ(b.enrollments[0].completedLessons, 3);
    // Counts and sums follow different rules: "30" as text is 0 here, while the textual ltv above
    // is read as a number.
    EXPECT_EQ(b.enrollments[0].progressPercent, 0) << "a numeric text is not a JSON number";
    // e2 has no Course, so a default title fills in and the enrollment is kept.
    EXPECT_EQ(b.enrollments[1].courseTitle, QStringLiteral("Курс"));
    EXPECT_EQ(b.enrollments[1].totalLessons, 0) << "outside the 64-bit range";
    EXPECT_EQ(b.enrollments[1].completedLessons, -2);

    ASSERT_EQ(b.comments.size(), 2);
    EXPECT_EQ(b.comments[0].authorName, QStringLiteral("Ирина"));
    // Presence counts, not content: k3 stays with its empty text, while k2, which has no text key,
    // is dropped.
    EXPECT_EQ(b.comments[1].id, QStringLiteral("k3"));
    EXPECT_EQ(b.comments[1].authorName, QString());

    ASSERT_EQ(b.tasks.size(), 2);
    EXPECT_TRUE(b.tasks[0].completed);
    EXPECT_EQ(b.tasks[0].dueDate, utc("2024-05-05T00:00:00Z"));
    EXPECT_TRUE(b.tasks[1].completed) << "1 reads as true";

    ASSERT_EQ(b.rawLeads.size(), 1);
    EXPECT_EQ(b.rawLeads[0].number, QStringLiteral("L-1"));
    EXPECT_EQ(b.rawLeads[0].landingSlug, QStringLiteral("kurs"));
}

// Feeds bodies and fields of the wrong kind and expects a successful but empty card. An array body
// counts as a card with no fields, one tag or deal of the wrong type voids its list, so even
// {"id":"d"} is lost, and a single text is not taken as a list of phones.
TEST_F(Crm, BundleDefaults)
{
    struct Case {
        QByteArray body;
        double ltv;
    };
    // The card's ltv is a plain number, so an unreadable value becomes 0. The text " 5" is not
    // trimmed and gives 0, while true gives 1.
    const Case cases[] = {
        {"[1,2]", 0},
        {R"({"ltv":"много","tags":["a",1],"phones":"+7900","deals":[{"id":"d"},1]})", 0},
        {R"({"ltv":" 5"})", 0},
        {R"({"ltv":true})", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("GET", "/api/crm/clients/c1", StubReply::json(c.body));
        const auto out = await(Api::clientBundle(QStringLiteral("c1"), kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(out.value->ltv, c.ltv);
        EXPECT_EQ(out.value->ltv2, 0.0);
        EXPECT_TRUE(out.value->tags.isEmpty());
        EXPECT_TRUE(out.value->phones.isEmpty());
        EXPECT_TRUE(out.value->deals.isEmpty());
        EXPECT_TRUE(out.value->socialNetworks.isEmpty());
        EXPECT_EQ(out.value->firstName, std::nullopt);
    }
}

// ---------------------------------------------------------------- per-client lists

TEST_F(Crm, EveryClientReadEncodesTheIdAsOneSegment)
{
    // Holds the characters that would split the segment or start a query or fragment. Encoded, /
    // is %2F, ? is %3F, # is %23 and the space is %20.
    const QString id = QStringLiteral("a/b?c#d e");
    const QByteArray enc = "/api/crm/clients/a%2Fb%3Fc%23d%20e";
    // Any address gets an answer, so a wrongly built one shows up in the target comparison below
    // and not as a failed call. An empty object is acceptable to all six reads.
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    struct Case {
        // A plain function pointer accepts only lambdas without captures, so the id has to come in
        // as an argument.
        QCoro::Task<void> (*run)(QString);
        QByteArray path;
    };
    // The wrappers drop results of different types so that all six calls fit one signature. The id
    // is taken by value because a coroutine keeps its own copy of such a parameter while it is
    // suspended.
    auto bundle = [](QString i) -> QCoro::Task<void> { co_await Api::clientBundle(i, QStringLiteral("tk")); };
    auto payments = [](QString i) -> QCoro::Task<void> { co_await Api::clientPayments(i, QStringLiteral("tk")); };
    auto summaries = [](QString i) -> QCoro::Task<void> { co_await Api::courses(i, QStringLiteral("tk")); };
    auto events = [](QString i) -> QCoro::Task<void> { co_await Api::timeline(i, QStringLiteral("tk")); };
    auto channels = [](QString i) -> QCoro::Task<void> { co_await Api::availableChannels(i, QStringLiteral("tk")); };
    auto comments = [](QString i) -> QCoro::Task<void> { co_await Api::clientAllComments(i, QStringLiteral("tk")); };
    const Case cases[] = {
        {bundle, enc},
        {payments, enc + "/payments"},
        {summaries, enc + "/courses-summary"},
        {events, enc + "/timeline"},
        {channels, enc + "/available-channels"},
        {comments, enc + "/all-comments"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Forgets the requests of earlier passes, so the count of one below belongs to this call
        // alone.
        stub.clear();
        const auto out = await(c.run(id));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        ASSERT_EQ(stub.requests().size(), 1);
        EXPECT_EQ(stub.last().method, "GET");
        EXPECT_EQ(stub.last().target, c.path);
        EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
    }
}

// Dots need no percent-encoding, so encoding cannot protect these ids, and path normalisation
// would change the address: clients/./timeline turns into clients/timeline. They are therefore
// refused before sending, and the empty request record proves that nothing went out.
TEST_F(Crm, ADotSegmentIdIsRefusedUnsent)
{
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    const auto out = await(Api::clientBundle(QStringLiteral(".."), kToken));
    EXPECT_EQ(out.errorText, QStringLiteral("Недопустимое значение в адресе запроса"));
    const auto timeline = await(Api::timeline(QStringLiteral("."), kToken));
    EXPECT_EQ(timeline.errorText, QStringLiteral("Недопустимое значение в адресе запроса"));
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(Crm, ClientPayments)
{
    // The third payment has a numeric id and is dropped, which leaves two. The second has just an
    // id and an amount, to show the defaults.
    stub.on("GET", "/api/crm/clients/c1/payments", StubReply::json(R"({"items":[
        {"id":"p1","amount":1500.5,"currency":"USD","status":"paid","provider":"tbank","createdAt":"2024-05-01T10:00:00Z",
         "description":"Курс","dealNumber":"D-1"},
        {"id":"p2","amount":"990"},
        {"id":3,"amount":1}
    ]})"));
    const auto out = await(Api::clientPayments(QStringLiteral("c1"), kToken));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    ASSERT_EQ(out.value->size(), 2);
    const Api::ClientPagePayment &a = out.value->at(0);
    EXPECT_EQ(a.amount, 1500.5);
    EXPECT_EQ(a.currency, QStringLiteral("USD"));
    EXPECT_EQ(a.status, QStringLiteral("paid"));
    EXPECT_EQ(a.provider, QStringLiteral("tbank"));
    EXPECT_EQ(a.createdAt, utc("2024-05-01T10:00:00Z"));
    EXPECT_EQ(a.description, QStringLiteral("Курс"));
    EXPECT_EQ(a.dealNumber, QStringLiteral("D-1"));
    const Api::ClientPagePayment &b = out.value->at(1);
    EXPECT_EQ(b.amount, 0.0) << "a numeric text is not a JSON number";
    // A missing currency reads as RUB and a missing status as an empty text, while a missing
    // provider stays an empty optional.
    EXPECT_EQ(b.currency, QStringLiteral("RUB"));
    EXPECT_EQ(b.status, QString());
    EXPECT_EQ(b.provider, std::nullopt);
}

TEST_F(Crm, CourseSummaryCounts)
{
    struct Case {
        const char *value;
        int64_t want;
    };
    // The values are raw JSON tokens, so "\"3\"" is a text and 3.0 a number. Numbers lose their
    // fraction; text, null and 1e20, which is beyond the 64-bit range, give 0; true counts as 1.
    const Case cases[] = {{"3.0", 3}, {"3.7", 3}, {"\"3\"", 0}, {"1e20", 0}, {"null", 0}, {"true", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        stub.on("GET", "/api/crm/clients/c1/courses-summary",
                StubReply::json(QByteArray(R"({"items":[{"enrollmentId":"e1","courseId":"k1","lessonsDone":)") + c.value
                                + R"(,"lessonsTotal":12,"lessonsViewed":5},{"courseId":"k2"},{"enrollmentId":"e3"}]})"));
        const auto out = await(Api::courses(QStringLiteral("c1"), kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        // An entry needs both enrollmentId and courseId. The second lacks the former and the third
        // the latter, so one is left.
        ASSERT_EQ(out.value->size(), 1);
        EXPECT_EQ(out.value->at(0).lessonsDone, c.want);
        EXPECT_EQ(out.value->at(0).lessonsTotal, 12);
        EXPECT_EQ(out.value->at(0).lessonsViewed, 5);
        EXPECT_EQ(out.value->at(0).status, QString());
        // No default title is put in here, unlike the enrollments on the card.
        EXPECT_EQ(out.value->at(0).courseTitle, std::nullopt);
    }
}

TEST_F(Crm, TimelineDropsAndKinds)
{
    // The four e entries survive and the other six are dropped: x1 to x3 for a missing, null or
    // non-ISO time, x4 for a numeric kind, x5 for a missing title and the last for a missing id.
    // An unfamiliar kind text is no reason to drop an event.
    stub.on("GET", "/api/crm/clients/c1/timeline", StubReply::json(R"({"items":[
        {"id":"e1","kind":"paymentSuccess","at":"2024-05-01T10:00:00.5Z","title":"Оплата","amount":"12.5","currency":"RUB",
         "provider":"tbank","channel":"wa","chatId":"ch","dealId":"d","leadId":"l","paymentId":"p","instanceLabel":"WA",
         "threadId":"t","messageId":"m","subtitle":"Курс"},
        {"id":"e2","kind":"PaymentSuccess","at":"2024-05-01T10:00:00Z","title":"Регистр","amount":""},
        {"id":"e3","kind":"unknown","at":"2024-05-01T10:00:00Z","title":"Неизвестно","amount":null},
        {"id":"e4","kind":"bonusSpent","at":"2024-05-01T10:00:00Z","title":"Бонусы"},
        {"id":"x1","kind":"activity","title":"Без времени"},
        {"id":"x2","kind":"activity","at":null,"title":"Пустое время"},
        {"id":"x3","kind":"activity","at":"2024-05-01 10:00:00","title":"Не ISO"},
        {"id":"x4","kind":3,"at":"2024-05-01T10:00:00Z","title":"Число"},
        {"id":"x5","kind":"activity","at":"2024-05-01T10:00:00Z"},
        {"kind":"activity","at":"2024-05-01T10:00:00Z","title":"Без id"}
    ]})"));
    const auto out = await(Api::timeline(QStringLiteral("c1"), kToken));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    ASSERT_EQ(out.value->size(), 4);
    const Models::ClientEvent &a = out.value->at(0);
    EXPECT_EQ(a.kind, Models::ClientEventKind::paymentSuccess);
    // The fraction is read as a decimal, so .5 is 500 milliseconds and not 5.
    EXPECT_EQ(a.at, utc("2024-05-01T10:00:00.500Z"));
    // A textual amount is accepted here, although the payments read turns a textual amount into 0.
    EXPECT_EQ(a.amount, 12.5);
    EXPECT_EQ(a.subtitle, QStringLiteral("Курс"));
    EXPECT_EQ(a.currency, QStringLiteral("RUB"));
    EXPECT_EQ(a.provider, QStringLiteral("tbank"));
    EXPECT_EQ(a.channel, QStringLiteral("wa"));
    EXPECT_EQ(a.chatId, QStringLiteral("ch"));
    EXPECT_EQ(a.dealId, QStringLiteral("d"));
    EXPECT_EQ(a.leadId, QStringLiteral("l"));
    EXPECT_EQ(a.paymentId, QStringLiteral("p"));
    EXPECT_EQ(a.instanceLabel, QStringLiteral("WA"));
    EXPECT_EQ(a.threadId, QStringLiteral("t"));
    EXPECT_EQ(a.messageId, QStringLiteral("m"));
    EXPECT_EQ(out.value->at(1).kind, Models::ClientEventKind::unknown) << "case-sensitive";
    EXPECT_EQ(out.value->at(1).amount, std::nullopt) << "an empty text is no amount";
    EXPECT_EQ(out.value->at(2).kind, Models::ClientEventKind::unknown);
    EXPECT_EQ(out.value->at(2).amount, std::nullopt);
    // bonusSpent is not among the recognised kinds, so the event is kept as unknown and a timeline
    // with newer kinds still shows it.
    EXPECT_EQ(out.value->at(3).kind, Models::ClientEventKind::unknown);
    EXPECT_EQ(out.value->at(3).id, QStringLiteral("e4"));
}

TEST_F(Crm, AvailableChannels)
{
    // An entry needs a textual instance, so the one with 7 is dropped and five of the six remain.
    // Other keys may be missing.
    stub.on("GET", "/api/crm/clients/c1/available-channels", StubReply::json(R"({"channels":[
        {"instance":"wa-1","label":"Основной","threadId":"ext:wa:1"},
        {"instance":"wa-2","threadId":"ext:wa:2","existingThread":false},
        {"instance":"tg-1","label":"Бот"},
        {"instance":7,"label":"Число"},
        {"instance":"max-1","existingThread":1},
        {"instance":"max-2","threadId":"t","existingThread":"yes"}
    ]})"));
    const auto out = await(Api::availableChannels(QStringLiteral("c1"), kToken));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    ASSERT_EQ(out.value->size(), 5);
    struct Want {
        const char *instance;
        const char *label;
        std::optional<QString> threadId;
        bool existing;
    };
    // An explicit true or false style value decides, and without one the presence of a thread
    // does. wa-1 has a thread and no flag, giving true; wa-2 has a thread but says false; tg-1 has
    // neither, giving false; max-1 says 1 and is true without a thread. A missing label becomes an
    // empty text.
    const Want want[] = {
        {"wa-1", "Основной", QStringLiteral("ext:wa:1"), true},
        {"wa-2", "", QStringLiteral("ext:wa:2"), false},
        {"tg-1", "Бот", std::nullopt, false},
        {"max-1", "", std::nullopt, true},
        {"max-2", "", QStringLiteral("t"), true},
    };
    // The bound matches both the size asserted above and the length of want, so a new case means
    // changing all three.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(want[i].instance);
        const Api::ClientChannel &c = out.value->at(i);
        // The payload has no id of its own; the instance fills both fields.
        EXPECT_EQ(c.id, QString::fromUtf8(want[i].instance));
        EXPECT_EQ(c.instance, QString::fromUtf8(want[i].instance));
        EXPECT_EQ(c.label, QString::fromUtf8(want[i].label));
        EXPECT_EQ(c.threadId, want[i].threadId);
        EXPECT_EQ(c.existingThread, want[i].existing);
    }
}

// Channels are read from a list under the key "channels" and nowhere else: the same entries under
// "items" or as a bare array give an empty result without an error. One entry that is not an
// object voids the list, so the valid instance "a" beside the 1 is lost too.
TEST_F(Crm, AvailableChannelsWrongShapesGiveNothing)
{
    for (const QByteArray &body : {QByteArray(R"({"channels":[{"instance":"a"},1]})"), QByteArray(R"({"items":[{"instance":"a"}]})"),
                                  QByteArray(R"([{"instance":"a"}])"), QByteArray("7"), QByteArray(R"("channels")")}) {
        SCOPED_TRACE(body.toStdString());
        stub.on("GET", "/api/crm/clients/c1/available-channels", StubReply::json(body));
        const auto out = await(Api::availableChannels(QStringLiteral("c1"), kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_TRUE(out.value->isEmpty());
    }
}

TEST_F(Crm, AllCommentsGroupsAndAuthors)
{
    // Dropping happens on two levels. The group with a numeric courseId goes together with its
    // valid comment, and in the first group comment 6 has no text and the last has no id, so five
    // of seven stay.
    stub.on("GET", "/api/crm/clients/c1/all-comments", StubReply::json(R"({"groups":[
        {"courseId":"k1","courseTitle":"Роды","comments":[
            {"id":"1","text":"a","author":{"firstName":"Анна"},"authorIsStaff":true,"createdAt":"2024-05-01T10:00:00Z","resourceTitle":"Урок 1"},
            {"id":"2","text":"b","author":{"firstName":"","lastName":"","email":"a@x.ru"}},
            {"id":"3","text":"c"},
            {"id":"4","text":"d","author":{"firstName":"Анна","lastName":"Петрова","email":"a@x.ru"}},
            {"id":"5","text":"e","author":{"lastName":"Петрова"}},
            {"id":"6","author":{"firstName":"x"}},
            {"text":"без id"}
        ]},
        {"courseId":"k2"},
        {"courseId":5,"courseTitle":"Число","comments":[{"id":"9","text":"z"}]}
    ]})"));
    const auto out = await(Api::clientAllComments(QStringLiteral("c1"), kToken));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    ASSERT_EQ(out.value->size(), 2);
    const Api::CourseCommentsGroup &g = out.value->at(0);
    EXPECT_EQ(g.courseId, QStringLiteral("k1"));
    EXPECT_EQ(g.courseTitle, QStringLiteral("Роды"));
    ASSERT_EQ(g.comments.size(), 5);
    // The name is built from the first and last name, leaving out empty parts. The e-mail stands
    // in when both are empty, as in comment 2, and is ignored in comment 4, where names exist.
    // Comment 3 has no author and gets an empty name.
    EXPECT_EQ(g.comments[0].authorName, QStringLiteral("Анна"));
    EXPECT_TRUE(g.comments[0].isStaff);
    EXPECT_EQ(g.comments[0].resourceTitle, QStringLiteral("Урок 1"));
    EXPECT_EQ(g.comments[0].createdAt, utc("2024-05-01T10:00:00Z"));
    EXPECT_EQ(g.comments[1].authorName, QStringLiteral("a@x.ru"));
    EXPECT_FALSE(g.comments[1].isStaff);
    EXPECT_EQ(g.comments[2].authorName, QString());
    EXPECT_EQ(g.comments[3].authorName, QStringLiteral("Анна Петрова"));
    EXPECT_EQ(g.comments[4].authorName, QStringLiteral("Петрова"));
    // A group with no title gets the default one, and a missing comment list leaves the group in
    // place with no comments.
    EXPECT_EQ(out.value->at(1).courseTitle, QStringLiteral("Курс"));
    EXPECT_TRUE(out.value->at(1).comments.isEmpty());
}
