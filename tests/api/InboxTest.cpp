// The staff inbox calls against the scripted stub, and one session against
// the demo school service.
#include "Await.h"
#include "DemoSignIn.h"
#include "FixedNow.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/Auth.h"
#include "base/Clock.h"
#include "api/Inbox.h"
#include "records/JsonStream.h"
#include "records/RecordPool.h"
#include "api/Sales.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace TestSupport;
using Models::AdminChatChannel;
using Models::ThreadAttachment;
using Models::ThreadMessage;

namespace {

using namespace TestSupport::FixedNow;

// Runs each inbox call against replies scripted by path, then checks both the request the stub
// recorded and the value or error text that came back. The clock is fixed for the whole fixture,
// so a record with a missing or unreadable time reads as kNow and can be compared exactly. gtest
// builds a new fixture for each test, so the temporary directory is not shared between tests. The
// plain TEST cases further down do without it: two check pure functions, and two talk to a demo
// process of their own.
class Inbox : public StubApiTest {
protected:
    Inbox() : StubApiTest(QStringLiteral("test-school"), &fixedNow) {}

    // EXPECT is used because ASSERT cannot appear in a function that returns a value; if the open
    // fails, the test is marked failed but still goes on with the path. The file is closed, and so
    // flushed, when f goes out of scope, before a caller uploads it.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
        return path;
    }

    // Removes itself and its files when the fixture is destroyed, so paths from writeFile are good
    // until the end of the test.
    QTemporaryDir dir;
};

} // namespace

TEST_F(Inbox, ThreadListQuery)
{
    // The route is given without a query; the query the call adds is checked through the recorded
    // target.
    stub.on("GET", "/api/admin/inbox", StubReply::json(R"({"items":[]})"));
    ASSERT_TRUE(await(Api::inbox(QStringLiteral("tk"), false)).ok());
    EXPECT_EQ(stub.last().target, "/api/admin/inbox?channel=all&limit=10000");
    ASSERT_TRUE(await(Api::inbox(QStringLiteral("tk"), true)).ok());
    EXPECT_EQ(stub.last().target, "/api/admin/inbox?channel=all&limit=10000&showHidden=true");
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");

    // Registering the same method and path again replaces the earlier reply. The body has no
    // message, so the error text is built from the status code.
    stub.on("GET", "/api/admin/inbox", StubReply::json("{}", 503));
    EXPECT_EQ(await(Api::inbox(QStringLiteral("tk"), false)).errorText, QStringLiteral("Ошибка сервера (503)"));
}

TEST_F(Inbox, DialogsThroughAPoolShareNamesAndLabelsWithTheNextLoad)
{
    stub.on("GET", "/api/admin/inbox", StubReply::json(R"({"items":[
        {"id":"ext:tg:1","channel":"tg","clientName":"Анна","lastSnippet":"Здравствуйте","lastAt":"2026-03-01T10:00:00Z",
         "lastInstanceLabel":"Отдел продаж","tags":["оплата"]},
        {"id":"ext:wa:2","channel":"wa","clientName":"Анна","lastSnippet":"Добрый день","lastAt":"2026-03-01T09:00:00Z",
         "lastInstanceLabel":"Отдел продаж","tags":["оплата"]}]})"));
    const auto plain = await(Api::inbox(QStringLiteral("tk"), false));
    // One pool is handed to both loads below; the load without a pool is the reference for the
    // values.
    auto pool = std::make_shared<Records::RecordPool>();
    const auto first = await(Api::inbox(QStringLiteral("tk"), false, pool));
    const auto next = await(Api::inbox(QStringLiteral("tk"), false, pool));
    ASSERT_TRUE(plain.ok() && first.ok() && next.ok());
    EXPECT_EQ(*first.value, *plain.value) << "the pool changes no value";
    const auto &a = *first.value;
    const auto &b = *next.value;
    ASSERT_EQ(a.size(), 2);
    // constData gives the address of the characters, so these checks compare buffers and not text.
    // Two separately built strings "Анна" would be equal but would fail here.
    EXPECT_EQ(a[0].clientName.constData(), a[1].clientName.constData());
    // Compares row 0 of one load with row 1 of the other: the label has to be shared between
    // different dialogs, not just carried over with the same dialog.
    EXPECT_EQ(a[0].lastInstanceLabel->constData(), b[1].lastInstanceLabel->constData());
    EXPECT_EQ(a[0].tags->first().constData(), b[0].tags->first().constData());
}

TEST_F(Inbox, ThreadMapping)
{
    // Api::Inbox has to be written in full here, since plain Inbox inside a TEST_F body is the
    // fixture class. The object carries both avatar and avatarUrl, to show that avatar is the one
    // taken.
    const auto full = Api::Inbox::thread(QJsonDocument::fromJson(R"({
        "id": "ext:wa:7999", "channel": "wa", "clientName": "Анна", "lastSnippet": "Привет", "unread": 3,
        "lastAt": "2026-03-13T08:00:00Z", "agingHours": 25, "lastInstanceLabel": "", "tags": ["VIP"],
        "clientId": "c1", "messengerName": "Аня", "avatar": "/a.png", "avatarUrl": "/ignored.png",
        "chip": "wa:1", "chipLabel": "+7 995"})").object());
    ASSERT_TRUE(full);
    // Filled by position, so the values must follow the field order of AdminChatThread: 3 is
    // unread and 25 is agingHours. A field added in the middle of that struct shifts everything
    // after it.
    const Models::AdminChatThread want{QStringLiteral("ext:wa:7999"), AdminChatChannel::wa, QStringLiteral("Анна"),
                                       QStringLiteral("Привет"), 3, utc("2026-03-13T08:00:00Z"), 25,
                                       QString(QLatin1String("")), QStringList{QStringLiteral("VIP")},
                                       QStringLiteral("c1"), QStringLiteral("Аня"), QStringLiteral("/a.png"),
                                       QStringLiteral("wa:1"), QStringLiteral("+7 995")};
    EXPECT_EQ(*full, want);
    ASSERT_TRUE(full->lastInstanceLabel) << "an empty instance label stays an empty text";

    // Each field here is present but unusable, or left out. A number that is not whole (2.5) or
    // comes as text ("4") reads as 0, and empty texts for the client, avatar and chip fields read
    // as not set.
    const auto sparse = Api::Inbox::thread(QJsonDocument::fromJson(R"({
        "id": "x", "channel": "vk", "clientName": "", "unread": 2.5, "agingHours": "4", "tags": ["a", 1],
        "clientId": "", "messengerName": "", "avatar": "", "chip": "", "chipLabel": "", "lastAt": "yesterday"})").object());
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->channel, AdminChatChannel::app) << "an unknown channel text is the site chat";
    EXPECT_EQ(sparse->lastSnippet, QString());
    EXPECT_EQ(sparse->unread, 0);
    EXPECT_EQ(sparse->agingHours, 0);
    // "yesterday" does not parse as a time, so the dialog takes the clock's time.
    EXPECT_EQ(sparse->lastAt, kNow);
    // Left out here, so not set; the empty text in the full object above was kept as a set value.
    EXPECT_FALSE(sparse->lastInstanceLabel);
    // One entry that is not a text rejects the whole tag list; "a" is not kept on its own.
    EXPECT_FALSE(sparse->tags);
    EXPECT_FALSE(sparse->clientId);
    EXPECT_FALSE(sparse->messengerName);
    EXPECT_FALSE(sparse->avatarUrl);
    EXPECT_FALSE(sparse->chip);
    EXPECT_FALSE(sparse->chipLabel);

    // An id, a channel and a client name must all be there as texts, or there is no dialog. The
    // channel 5 is dropped while the unknown text "vk" above is accepted, and an empty client name
    // passes while a missing one does not.
    for (const char *dropped : {R"({"id":"x","channel":5,"clientName":"A"})", R"({"id":"x","channel":"wa"})",
                                R"({"id":1,"channel":"wa","clientName":"A"})", R"({"channel":"wa","clientName":"A"})"}) {
        SCOPED_TRACE(dropped);
        EXPECT_FALSE(Api::Inbox::thread(QJsonDocument::fromJson(dropped).object()));
    }
}

TEST_F(Inbox, ThreadsSortNewestFirstAndStable)
{
    // The times are written in different forms on purpose: 03:00 at +03:00 is midnight UTC, so c
    // ties with a and f, and the .000Z of e ties with b. Comparing the texts instead of the
    // instants would break these ties. "skip" has no client name and must not appear.
    stub.on("GET", "/api/admin/inbox", StubReply::json(R"({"items":[
        {"id":"a","channel":"wa","clientName":"A","lastAt":"2026-03-10T00:00:00Z"},
        {"id":"b","channel":"tg","clientName":"B","lastAt":"2026-03-12T00:00:00Z"},
        {"id":"skip","channel":"tg"},
        {"id":"c","channel":"email","clientName":"C","lastAt":"2026-03-10T03:00:00+03:00"},
        {"id":"d","channel":"app","clientName":"D"},
        {"id":"e","channel":"max","clientName":"E","lastAt":"2026-03-12T00:00:00.000Z"},
        {"id":"f","channel":"instagram","clientName":"F","lastAt":"2026-03-10T00:00:00Z"}
    ]})"));
    const auto out = await(Api::inbox(QStringLiteral("tk"), false));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    QStringList order;
    for (const auto &t : *out.value)
        order << t.id;
    // d has no time and takes "now"; b and e tie, a, c and f tie: server order kept.
    EXPECT_EQ(order, (QStringList{"d", "b", "e", "a", "c", "f"}));
}

TEST_F(Inbox, ThreadsAlreadyInOrderStayAsSent)
{
    // The input is already newest first, with two ties: b at 03:00+03:00 is the same instant as a,
    // and d has the time of c. Nothing may move.
    const auto list = Api::Inbox::threads(R"({"items":[
        {"id":"a","channel":"wa","clientName":"A","lastAt":"2026-03-12T00:00:00Z"},
        {"id":"b","channel":"wa","clientName":"B","lastAt":"2026-03-12T03:00:00+03:00"},
        {"id":"c","channel":"wa","clientName":"C","lastAt":"2026-03-11T00:00:00Z"},
        {"id":"d","channel":"wa","clientName":"D","lastAt":"2026-03-11T00:00:00Z"}
    ]})");
    QStringList order;
    for (const auto &t : list)
        order << t.id;
    EXPECT_EQ(order, (QStringList{"a", "b", "c", "d"}));
}

// Reading a list again through the session's pool takes the dialogs whose
// text is unchanged from the list read before; the result is always the list
// a fresh read gives, whatever changed in between.
TEST_F(Inbox, ReadingAgainThroughThePoolGivesWhatAFreshReadGives)
{
    const QByteArray a = R"({"id":"a","channel":"wa","clientName":"A","unread":1,"lastAt":"2026-03-12T00:00:00Z"})";
    // Besides the text, the time moves from 12 to 13 March, so a row reused by its id alone would
    // show the old unread count and the old time.
    const QByteArray aNewText = R"({"id":"a","channel":"wa","clientName":"A","unread":2,"lastSnippet":"ещё","lastAt":"2026-03-13T00:00:00Z"})";
    const QByteArray b = R"({"id":"b","channel":"tg","clientName":"B","tags":["x"],"lastAt":"2026-03-11T00:00:00Z"})";
    const QByteArray c = R"({"id":"c","channel":"email","clientName":"C","lastAt":"2026-03-10T00:00:00Z"})";
    const QByteArray untimed = R"({"id":"u","channel":"app","clientName":"U"})";
    const QByteArray broken = R"({"id":5,"channel":"app","clientName":"X"})";
    // Joins the rows into a response body, with a comma before each row but the first.
    const auto body = [](const QList<QByteArray> &items) {
        QByteArray out = "{\"items\":[";
        for (qsizetype i = 0; i < items.size(); ++i)
            out += (i ? "," : "") + items[i];
        return out + "]}";
    };
    // The order matters, as each body is read against what the earlier ones left in the pool. The
    // last one brings back the first list after a read that gave no dialogs.
    const QList<QByteArray> bodies{
        body({a, b, c}),
        body({a, b, c}),            // nothing changed
        body({aNewText, b, c}),     // one dialog's text changed
        body({c, aNewText, b}),     // the same dialogs in another order
        body({b, broken, untimed}), // one dropped, one unreadable, one without a time
        body({b, untimed}),         // the dialog without a time takes the time of this read
        R"({"items":[1]})",         // not a list of objects: no dialogs
        body({a, b, c}),
    };
    // Kept outside the loop so that it lives through all the reads.
    Records::RecordPool pool;
    QDateTime now = kNow;
    // The lambda holds now by reference, so moving now forward in the loop moves the clock the
    // parser sees.
    Lumera::setClock([&] { return now; });
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        // The time differs for each body, so a dialog without a time cannot be reused with its old
        // one: "u" is read at kNow + 300 s in the fifth body and must be at kNow + 360 s in the
        // sixth.
        now = now.addSecs(60);
        SCOPED_TRACE(i);
        // Both reads happen at the same clock value, so untimed dialogs compare equal as well.
        const auto fresh = Api::Inbox::threads(bodies[i]);
        const auto again = Api::Inbox::threads(bodies[i], pool);
        EXPECT_EQ(again, fresh);
    }
    // The clock set above refers to the local now, which ends with this test, so it must be
    // replaced before returning.
    Lumera::setClock(&fixedNow);
}

// A long list handed over whole is let go of while it is read (the part
// read first); what is read is the list a fresh read of the same bytes gives,
// also when read again through the pool with some dialogs changed.
TEST_F(Inbox, ALongListHandedOverReadsAsAFreshRead)
{
    // Builds 8000 rows. With changedEvery at 0 no row changes; with 7, rows 0, 7, 14 and so on get
    // a 150-character snippet in place of 120 and an unread count of 1. The days run from 10 to 27
    // (10 + i % 18), so they always have two digits, and the list arrives unsorted with many ties.
    const auto body = [](int changedEvery) {
        QByteArray out = "{\"items\":[";
        for (int i = 0; i < 8000; ++i) {
            const bool changed = changedEvery > 0 && i % changedEvery == 0;
            out += (i ? "," : "") + QByteArray(R"({"id":"t)") + QByteArray::number(i) + R"(","channel":"wa","clientName":"Клиентка )"
                + QByteArray::number(i) + R"(","lastSnippet":")" + QByteArray(changed ? 150 : 120, char('a' + i % 26))
                + R"(","unread":)" + QByteArray::number(changed ? 1 : 0) + R"(,"lastAt":"2026-03-)"
                + QByteArray::number(10 + i % 18) + R"(T10:00:00Z","tags":["x"]})";
        }
        return out + "]}";
    };
    Records::RecordPool pool;
    // The first round fills the pool, the second reads the same text again, and the third has
    // every seventh row changed.
    for (const int changedEvery : {0, 0, 7}) {
        SCOPED_TRACE(changedEvery);
        const QByteArray bytes = body(changedEvery);
        // The body has to be several let-go steps long, or the read could end without giving up
        // any of its buffer and the test would show nothing. Shortening the rows or lowering their
        // number can break this condition.
        ASSERT_GT(bytes.size(), 3 * Json::Document::kLetGoStep);
        const auto fresh = Api::Inbox::threads(bytes);
        // Building from pointer and size makes a deep copy, and passing it as a temporary hands it
        // over. A plain copy of the QByteArray would share its buffer with bytes, so the parser
        // would not be the sole owner.
        const auto handedOver = Api::Inbox::threads(QByteArray(bytes.constData(), bytes.size()), pool);
        ASSERT_EQ(handedOver.size(), 8000);
        EXPECT_EQ(handedOver, fresh);
    }
}

TEST_F(Inbox, MessagesPathAndMapping)
{
    // The id is one path segment: the space becomes %20 and the slash %2F, while the colons stay.
    // An unescaped slash would split the id in two and miss this route.
    stub.on("GET", "/api/admin/inbox/ext:wa:7999%20x%2Fy/messages", StubReply::json(R"({"messages":[
        {"id":"m1","direction":"outbound","text":"Здравствуйте","type":"image","createdAt":"2026-03-13T08:00:00.5Z",
         "instanceLabel":"","attachments":[
            {"url":""},
            {"url":"files/a.pdf"},
            {"type":"audio","url":"https://cdn.example/v.ogg","mimeType":"audio/ogg","fileName":"v.ogg","durationSec":7.5,"sizeBytes":12.7},
            {"url":"/files/b.png","durationSec":"7","sizeBytes":"2048"},
            {"type":5,"url":5}
         ]},
        {"id":"m2"},
        {"id":3,"text":"dropped"},
        {"text":"dropped too"},
        {"id":"m4","attachments":[{"url":"/x"}, "not an object"]}
    ]})"));
    const auto out = await(Api::messages(QStringLiteral("ext:wa:7999 x/y"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().target, "/api/admin/inbox/ext:wa:7999%20x%2Fy/messages?limit=200");
    // Five entries are sent; the one with a numeric id and the one without an id are dropped,
    // which leaves m1, m2 and m4.
    ASSERT_EQ(out.value->size(), 3);

    const ThreadMessage &m1 = out.value->at(0);
    EXPECT_EQ(m1.id, QStringLiteral("m1"));
    EXPECT_EQ(m1.direction, QStringLiteral("outbound"));
    EXPECT_TRUE(m1.isOutbound());
    EXPECT_EQ(m1.text, QStringLiteral("Здравствуйте"));
    EXPECT_EQ(m1.messageType, QStringLiteral("image"));
    // A fraction of .5 is half a second, so it reads as 500 ms and not as 5 ms.
    EXPECT_EQ(m1.createdAt, utc("2026-03-13T08:00:00.500Z"));
    ASSERT_TRUE(m1.instanceLabel);
    EXPECT_TRUE(m1.instanceLabel->isEmpty());
    // The response carries no status; a message read from the server counts as sent.
    EXPECT_EQ(m1.status, ThreadMessage::Status::sent);
    // Relative addresses are completed with the server's base address, and "files/a.pdf" gets the
    // missing slash as well. An absolute address stays as it is.
    const QString base = stub.baseUrl();
    // Three of the five attachments remain: an empty url and a url that is not a text drop their
    // entry. A missing type becomes "file", a size of 12.7 is cut to 12 while the duration keeps
    // its fraction, and numbers sent as texts ("7", "2048") read as not set.
    const QList<ThreadAttachment> want{
        {QStringLiteral("file"), base + QStringLiteral("/files/a.pdf"), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("audio"), QStringLiteral("https://cdn.example/v.ogg"), QStringLiteral("audio/ogg"),
         QStringLiteral("v.ogg"), 7.5, 12},
        {QStringLiteral("file"), base + QStringLiteral("/files/b.png"), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(m1.attachments, want);

    // Only the id was sent, so these are the defaults: an inbound text message, without a label,
    // at the clock's time.
    const ThreadMessage &m2 = out.value->at(1);
    EXPECT_EQ(m2.direction, QStringLiteral("inbound"));
    EXPECT_FALSE(m2.isOutbound());
    EXPECT_EQ(m2.text, QString());
    EXPECT_EQ(m2.messageType, QStringLiteral("text"));
    EXPECT_EQ(m2.createdAt, kNow);
    EXPECT_FALSE(m2.instanceLabel);
    EXPECT_TRUE(m2.attachments.isEmpty());
    EXPECT_EQ(m2.status, ThreadMessage::Status::sent);

    // Stricter than for m1, where bad objects were dropped one by one: a single entry that is no
    // object empties the list, so the usable "/x" goes too.
    EXPECT_TRUE(out.value->at(2).attachments.isEmpty()) << "a list with a non-object reads as empty";
}

TEST_F(Inbox, ReplyErrorTexts)
{
    struct Case { int status; QByteArray body; QString want; };
    // 403, 409 and 501 have fixed texts that win over the server's message, and 429 has one that
    // needs no body. Other codes show the message if it is a text; a page that is not JSON, or a
    // message that is a list, falls back to the text with the code. A 302 counts as a failure too.
    const Case cases[] = {
        {403, R"({"message":"forbidden"})", QStringLiteral("Нет прав отвечать (нужна роль оператора).")},
        {409, R"({"message":"no instance"})", QStringLiteral("Не определён инстанс Telegram — ответь в родном TG.")},
        {429, "", QStringLiteral("Слишком часто — подожди немного и повтори.")},
        {501, R"({"message":"x"})", QStringLiteral("Ответ в этом канале пока не поддержан.")},
        {500, R"({"message":"Канал недоступен"})", QStringLiteral("Канал недоступен")},
        {500, "<html>err</html>", QStringLiteral("Не отправилось (500).")},
        {400, R"({"message":["a"]})", QStringLiteral("Не отправилось (400).")},
        {302, "{}", QStringLiteral("Не отправилось (302).")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        stub.on("POST", "/api/admin/inbox/ext:tg:1/reply", StubReply::json(c.body, c.status));
        const auto out = await(Api::reply(QStringLiteral("ext:tg:1"), QStringLiteral("hi"), QStringLiteral("tk")));
        ASSERT_FALSE(out.ok());
        EXPECT_TRUE(out.failedWith<Api::ApiError>());
        EXPECT_EQ(out.errorText, c.want);
    }

    // Success is decided by the status alone: a 201 whose body is not JSON is still a sent reply.
    stub.on("POST", "/api/admin/inbox/ext:tg:1/reply", StubReply::json("garbage", 201));
    // The spaces and line breaks at both ends are there to show that the text is not trimmed.
    const QString text = QStringLiteral("  Добрый день!\n  ");
    ASSERT_TRUE(await(Api::reply(QStringLiteral("ext:tg:1"), text, QStringLiteral("tk"))).ok());
    EXPECT_EQ(stub.last().header("content-type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(stub.last().body).object(), (QJsonObject{{"text", text}})) << "sent unchanged";
}

TEST_F(Inbox, ReadAndUnreadPostEmptyObjects)
{
    stub.on("POST", "/api/admin/inbox/email:1/read", StubReply::json("{}"));
    // This route fails so that the same test also covers the server's message coming through.
    stub.on("POST", "/api/admin/inbox/email:1/unread", StubReply::json(R"({"message":"Нет диалога"})", 404));
    ASSERT_TRUE(await(Api::markRead(QStringLiteral("email:1"), QStringLiteral("tk"))).ok());
    // The call has nothing to say but still posts an empty JSON object, not an empty body.
    EXPECT_EQ(stub.last().body, "{}");
    EXPECT_EQ(stub.last().header("content-type"), "application/json");
    EXPECT_EQ(await(Api::markUnread(QStringLiteral("email:1"), QStringLiteral("tk"))).errorText, QStringLiteral("Нет диалога"));
}

TEST(InboxParse, ThreadIds)
{
    using P = std::optional<std::pair<QString, QString>>;
    const auto pair = [](const char *a, const char *b) { return P(std::make_pair(QString::fromUtf8(a), QString::fromUtf8(b))); };
    struct Case { const char *id; P want; };
    // An id splits at its first two colons and the rest is the contact, so "ext:tg:123:456" gives
    // "telegram" and "123:456". wa and tg are spelled out, other channel texts pass unchanged, and
    // the match is case sensitive, so "WA" stays "WA". Either part may be empty, but without the
    // "ext" prefix or the second colon there is no result.
    const Case cases[] = {
        {"ext:wa:79991234567", pair("whatsapp", "79991234567")},
        {"ext:tg:123:456", pair("telegram", "123:456")},
        {"ext:max:42", pair("max", "42")},
        {"ext::42", pair("", "42")},
        {"ext:tg:", pair("telegram", "")},
        {"ext:WA:1", pair("WA", "1")},
        {"ext:wa", std::nullopt},
        {"email:10001", std::nullopt},
        {"EXT:wa:1", std::nullopt},
        {"ext", std::nullopt},
        {"", std::nullopt},
        {"x:ext:wa:1", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Api::parseThread(QString::fromUtf8(c.id)), c.want);
    }
}

TEST_F(Inbox, HideAndUnhide)
{
    stub.on("POST", "/api/external-messages/hidden", StubReply::json("{}"));
    stub.on("POST", "/api/external-messages/hidden/unhide", StubReply::json("{}"));

    // The id is split as in parseThread, so the contact keeps its own colon and is sent as
    // "7999:1". Hiding sends a list of contacts and a reason; unhiding below sends a single
    // contact under a different key.
    ASSERT_TRUE(await(Api::hideThread(QStringLiteral("ext:wa:7999:1"), QStringLiteral("tk"))).ok());
    EXPECT_EQ(QJsonDocument::fromJson(stub.last().body).object(),
              (QJsonObject{{"channel", "whatsapp"}, {"externalContactIds", QJsonArray{"7999:1"}}, {"reason", "hidden-from-mac"}}));
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");

    ASSERT_TRUE(await(Api::unhideThread(QStringLiteral("ext:tg:55"), QStringLiteral("tk"))).ok());
    EXPECT_EQ(stub.last().path, "/api/external-messages/hidden/unhide");
    EXPECT_EQ(QJsonDocument::fromJson(stub.last().body).object(),
              (QJsonObject{{"channel", "telegram"}, {"externalContactId", "55"}}));

    // Empties the record of requests, so that the check below sees just the two calls that follow.
    stub.clear();
    // An id that does not parse has no channel and contact to send. Hiding then fails with an
    // error the user can read, while unhiding reports success without doing anything.
    const auto refused = await(Api::hideThread(QStringLiteral("email:10001"), QStringLiteral("tk")));
    EXPECT_TRUE(refused.failedWith<Api::ApiError>());
    EXPECT_EQ(refused.errorText, QStringLiteral("Этот диалог нельзя скрыть"));
    EXPECT_TRUE(await(Api::unhideThread(QStringLiteral("app:1"), QStringLiteral("tk"))).ok());
    EXPECT_TRUE(stub.requests().isEmpty()) << "neither sends anything";

    stub.on("POST", "/api/external-messages/hidden", StubReply::json(R"({"message":"Уже скрыт"})", 409));
    EXPECT_EQ(await(Api::hideThread(QStringLiteral("ext:wa:1"), QStringLiteral("tk"))).errorText, QStringLiteral("Уже скрыт"));
}

TEST(InboxMime, Table)
{
    struct Case { const char *ext; const char *want; };
    // The case of the extension does not matter. mov is sent as video/mp4, and an extension
    // outside the table, or none at all, becomes application/octet-stream.
    const Case cases[] = {
        {"jpg", "image/jpeg"}, {"JPG", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"png", "image/png"},
        {"gif", "image/gif"},  {"HEIC", "image/heic"}, {"mp4", "video/mp4"},  {"MOV", "video/mp4"},
        {"m4a", "audio/mp4"},  {"mp3", "audio/mpeg"}, {"pdf", "application/pdf"},
        {"webp", "application/octet-stream"}, {"", "application/octet-stream"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Api::mimeType(QString::fromLatin1(c.ext)), QString::fromLatin1(c.want)) << c.ext;
}

TEST_F(Inbox, UploadBodyWithAndWithoutCaption)
{
    stub.on("POST", "/api/admin/inbox/ext:wa:1/media", StubReply::json(R"({"ok":true})"));
    // The length is given because the data starts with a zero byte, which would end a C string at
    // once. The line that looks like a boundary checks that file content goes through unchanged
    // and does not disturb the parts.
    const QByteArray bytes("\x00\x01PDF\r\n--Boundary-fake\r\n\xff", 24);
    const QString path = writeFile(QStringLiteral("отчёт.PDF"), bytes);

    // boundaries counts the boundary lines in the body: one before each part plus the closing one,
    // so 2 for the file alone and 3 with a caption.
    struct Case { QString caption; QByteArray tail; int boundaries; };
    // An empty caption adds no part, but one made of spaces is a caption and is sent untrimmed.
    const Case cases[] = {
        {QString(), QByteArray(), 2},
        {QStringLiteral("Вот чек"), "Content-Disposition: form-data; name=\"caption\"\r\n\r\nВот чек\r\n", 3},
        {QStringLiteral("   "), "Content-Disposition: form-data; name=\"caption\"\r\n\r\n   \r\n", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const auto out = await(Api::uploadMedia(QStringLiteral("ext:wa:1"), path, c.caption, QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        const auto &req = stub.last();
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.header("authorization"), "Bearer tk");
        const QByteArray contentType = req.header("content-type");
        // The pattern is anchored at both ends and wants upper-case hex digits in UUID grouping;
        // the captured boundary is then used to build the expected body.
        const QRegularExpression re(QStringLiteral(
            "^multipart/form-data; boundary=(Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
        const auto match = re.match(QString::fromLatin1(contentType));
        ASSERT_TRUE(match.hasMatch()) << contentType.toStdString();
        const QByteArray boundary = match.captured(1).toLatin1();

        // The body is compared byte by byte, which also fixes the order of the parts: the file
        // first, then the caption. The file name goes out as raw UTF-8, and the upper-case PDF
        // extension still gives application/pdf.
        QByteArray want = "--" + boundary + "\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"" + QStringLiteral("отчёт.PDF").toUtf8() + "\"\r\n"
            "Content-Type: application/pdf\r\n\r\n" + bytes + "\r\n";
        if (!c.tail.isEmpty())
            want += "--" + boundary + "\r\n" + c.tail;
        want += "--" + boundary + "--\r\n";
        EXPECT_EQ(req.body, want);
        EXPECT_EQ(req.body.count("--" + boundary), c.boundaries);
    }
    // A new boundary for every upload.
    const auto &reqs = stub.requests();
    EXPECT_NE(reqs[0].header("content-type"), reqs[1].header("content-type"));
}

TEST_F(Inbox, UploadEscapesTheFileNameInTheHeader)
{
    stub.on("POST", "/api/admin/inbox/t/media", StubReply::json("{}"));
    // A raw quote would end the file name early, and a raw line break would end the header line
    // and turn the rest into a header of its own. The file system has to accept such a name for
    // the test to run.
    const QString name = QStringLiteral("a\"b\\c\r\nX-Injected: 1\td.png");
    const QString path = writeFile(name, "x");
    ASSERT_TRUE(await(Api::uploadMedia(QStringLiteral("t"), path, QString(), QStringLiteral("tk"))).ok());
    const QByteArray body = stub.last().body;
    EXPECT_TRUE(body.contains(
        "Content-Disposition: form-data; name=\"file\"; filename=\"a%22b%5Cc%0D%0AX-Injected: 1%09d.png\"\r\n"
        "Content-Type: image/png\r\n\r\nx\r\n"))
        << body.toStdString();
    // Letters outside ASCII and spaces are not escaped; they stay as plain UTF-8.
    EXPECT_EQ(Api::Inbox::quotedFileName(QStringLiteral("фото 1.jpg")), QStringLiteral("фото 1.jpg").toUtf8());
}

TEST_F(Inbox, UploadStreamsALargeFile)
{
    stub.on("POST", "/api/admin/inbox/t/media", StubReply::json("{}"));
    // 6 MiB and 17 bytes, so the size is not a multiple of any usual block size and the last read
    // is a short one. The array starts uninitialized, and the loop sets every byte.
    QByteArray bytes(6 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, a prime, so it never lines up with blocks of a power of
    // two. A lost, doubled or swapped block therefore changes the bytes.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131) % 251);
    const QString path = writeFile(QStringLiteral("video.mov"), bytes);
    ASSERT_TRUE(await(Api::uploadMedia(QStringLiteral("t"), path, QStringLiteral("c"), QStringLiteral("tk"))).ok());
    const QByteArray body = stub.last().body;
    // The length has to be announced correctly before the streamed data, including the headers of
    // the parts and the boundaries.
    EXPECT_EQ(stub.last().header("content-length").toLongLong(), body.size());
    const qsizetype start = body.indexOf("Content-Type: video/mp4\r\n\r\n");
    ASSERT_GE(start, 0);
    // 27 is the length of the header text searched for above: 14 for "Content-Type: ", 9 for
    // "video/mp4" and 4 for the two line ends.
    const QByteArray payload = body.mid(start + 27, bytes.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of data on a failure.
    EXPECT_TRUE(payload == bytes);
}

TEST_F(Inbox, UploadFailures)
{
    // A file that cannot be read: its error, nothing sent.
    const auto missing = await(Api::uploadMedia(QStringLiteral("t"), dir.filePath(QStringLiteral("none.png")), QString(),
                                                QStringLiteral("tk")));
    ASSERT_FALSE(missing.ok());
    // A local file error is not an ApiError, so callers can tell it from a refusal by the server.
    EXPECT_FALSE(missing.failedWith<Api::ApiError>());
    EXPECT_FALSE(missing.errorText.isEmpty());
    // A directory exists but cannot be read as a file, so it fails in the same way.
    const auto directory = await(Api::uploadMedia(QStringLiteral("t"), dir.path(), QString(), QStringLiteral("tk")));
    EXPECT_FALSE(directory.ok());
    EXPECT_TRUE(stub.requests().isEmpty());

    const QString path = writeFile(QStringLiteral("a.png"), "png");
    struct Case { int status; QByteArray body; QString want; };
    // Unlike replies, uploads have no fixed text for 403. Just the "message" key is read, so a
    // body with "error" falls back to the text with the code.
    const Case cases[] = {
        {413, R"({"message":"Файл слишком большой"})", QStringLiteral("Файл слишком большой")},
        {403, R"({"error":"x"})", QStringLiteral("Не отправилось (403).")},
        {500, "<html>", QStringLiteral("Не отправилось (500).")},
    };
    for (const auto &c : cases) {
        stub.on("POST", "/api/admin/inbox/t/media", StubReply::json(c.body, c.status));
        const auto out = await(Api::uploadMedia(QStringLiteral("t"), path, QString(), QStringLiteral("tk")));
        EXPECT_TRUE(out.failedWith<Api::ApiError>());
        EXPECT_EQ(out.errorText, c.want);
    }
}

TEST(InboxDemo, SignsInLoadsTheFeedsAndTheInboxAndReplies)
{
    DemoProcess demo;
    QString token;
    // A fatal failure inside a helper ends the helper and not the test; this wrapper stops the
    // test as well, so it does not go on without a token.
    ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));

    // Without this zone in the system's time zone data the test falls back to the local zone.
    QTimeZone moscow("Europe/Moscow");
    if (!moscow.isValid())
        moscow = QTimeZone::systemTimeZone();
    // The date is taken in the school's zone, not in UTC: at 22:00 UTC it is already 01:00 of the
    // next day in Moscow.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(moscow).date();
    // Both ends count, so 29 days back makes a range of 30 days: for 30 March it starts on 1
    // March.
    const QString from = today.addDays(-29).toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = today.toString(QStringLiteral("yyyy-MM-dd"));
    const auto payments = await(Api::payments(token, from, to));
    ASSERT_TRUE(payments.ok()) << payments.errorText.toStdString();
    ASSERT_FALSE(payments.value->isEmpty());
    // Midnight at the start of the first day, in the same zone as the dates sent, so a payment
    // from early that morning is still inside the range.
    const QDateTime earliest = QDateTime(today.addDays(-29), QTime(0, 0), moscow);
    for (const auto &p : *payments.value) {
        EXPECT_GE(p.createdAt, earliest) << p.id.toStdString();
        EXPECT_EQ(p.status, QStringLiteral("paid"));
    }
    // Compares neighbours, so it starts at 1; equal times are allowed.
    for (qsizetype i = 1; i < payments.value->size(); ++i)
        EXPECT_GE(payments.value->at(i - 1).createdAt, payments.value->at(i).createdAt) << "newest first";

    const auto unpaid = await(Api::unpaid(token));
    ASSERT_TRUE(unpaid.ok()) << unpaid.errorText.toStdString();
    EXPECT_FALSE(unpaid.value->isEmpty());

    const auto threads = await(Api::inbox(token, false));
    ASSERT_TRUE(threads.ok()) << threads.errorText.toStdString();
    ASSERT_GT(threads.value->size(), 1000);
    const auto withHidden = await(Api::inbox(token, true));
    ASSERT_TRUE(withHidden.ok());
    // Needs at least one dialog that is hidden in the demo data from the start.
    EXPECT_GT(withHidden.value->size(), threads.value->size()) << "hidden dialogs only on request";

    // A WhatsApp dialog: read its messages, answer it, and see the answer.
    const auto it = std::find_if(threads.value->begin(), threads.value->end(),
                                 [](const Models::AdminChatThread &t) { return t.channel == AdminChatChannel::wa; });
    // Must stop the test here, as the iterator is dereferenced right below.
    ASSERT_NE(it, threads.value->end());
    const QString threadId = it->id;
    const auto before = await(Api::messages(threadId, token));
    ASSERT_TRUE(before.ok()) << before.errorText.toStdString();
    ASSERT_FALSE(before.value->isEmpty());

    const QString text = QStringLiteral("Добрый день! Ссылка на оплату придёт в течение часа.");
    const auto sent = await(Api::reply(threadId, text, token));
    ASSERT_TRUE(sent.ok()) << sent.errorText.toStdString();
    const auto after = await(Api::messages(threadId, token));
    ASSERT_TRUE(after.ok());
    // Exactly one message more, and it is the last in the list, so the newest message stands at
    // the end.
    ASSERT_EQ(after.value->size(), before.value->size() + 1);
    EXPECT_EQ(after.value->last().text, text);
    EXPECT_TRUE(after.value->last().isOutbound());
}

TEST(InboxDemo, FilesHidingAndReadState)
{
    DemoProcess demo;
    ASSERT_TRUE(demo.start()) << demo.log().toStdString();
    // The Api calls take no server address, so this process has to be made current before the
    // first of them.
    demo.makeCurrent();
    const auto login = await(Api::login(QStringLiteral("manager@lumera.demo"), QStringLiteral("demo-manager")));
    ASSERT_TRUE(login.ok()) << login.errorText.toStdString();
    const QString token = login.value->token;

    const auto threads = await(Api::inbox(token, false));
    ASSERT_TRUE(threads.ok()) << threads.errorText.toStdString();
    const auto ext = std::find_if(threads.value->begin(), threads.value->end(),
                                  [](const Models::AdminChatThread &t) { return t.id.startsWith(QLatin1String("ext:tg:")); });
    // A dialog whose id does not parse as an external one; it is kept for the refused hiding near
    // the end.
    const auto site = std::find_if(threads.value->begin(), threads.value->end(),
                                   [](const Models::AdminChatThread &t) { return !Api::parseThread(t.id); });
    ASSERT_NE(ext, threads.value->end());
    ASSERT_NE(site, threads.value->end());
    const QString threadId = ext->id;
    const auto contains = [](const QList<Models::AdminChatThread> &list, const QString &id) {
        return std::any_of(list.begin(), list.end(), [&](const Models::AdminChatThread &t) { return t.id == id; });
    };

    // A file with a caption arrives as a message whose attachment can be fetched back.
    QTemporaryDir dir;
    // Quotes, a space and Cyrillic letters in the name send the escaping through a real server and
    // not just the stub.
    const QString path = dir.filePath(QStringLiteral("чек \"май\".pdf"));
    {
        // The inner block closes the file, so all its bytes are on disk before the upload reads
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("%PDF-1.4 demo\r\n--not-a-boundary\r\n"));
    }
    const auto uploaded = await(Api::uploadMedia(threadId, path, QStringLiteral("Чек во вложении"), token));
    ASSERT_TRUE(uploaded.ok()) << uploaded.errorText.toStdString();
    const auto messages = await(Api::messages(threadId, token));
    ASSERT_TRUE(messages.ok());
    const ThreadMessage &last = messages.value->last();
    EXPECT_EQ(last.text, QStringLiteral("Чек во вложении"));
    ASSERT_EQ(last.attachments.size(), 1);
    EXPECT_EQ(last.attachments[0].mimeType, QStringLiteral("application/pdf"));
    // 13 bytes for "%PDF-1.4 demo", 16 for the dashed line and 2 for each of the two line ends
    // make 33.
    EXPECT_EQ(last.attachments[0].sizeBytes, 33);
    // Has to hold before the next step, which cuts off the base address by its length to get the
    // path to fetch.
    ASSERT_TRUE(last.attachments[0].url.startsWith(demo.baseUrl() + QStringLiteral("/uploads/inbox/")));
    const auto file = await(Api::send(Api::request(last.attachments[0].url.mid(demo.baseUrl().size()), std::nullopt)));
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.value->body, QByteArray("%PDF-1.4 demo\r\n--not-a-boundary\r\n"));

    // Read state.
    ASSERT_TRUE(await(Api::markUnread(threadId, token)).ok());
    auto list = await(Api::inbox(token, false));
    ASSERT_TRUE(list.ok());
    auto row = std::find_if(list.value->begin(), list.value->end(),
                            [&](const Models::AdminChatThread &t) { return t.id == threadId; });
    ASSERT_NE(row, list.value->end());
    // At least 1, as the exact count depends on the demo data; after reading it must be exactly 0.
    EXPECT_GE(row->unread, 1);
    ASSERT_TRUE(await(Api::markRead(threadId, token)).ok());
    list = await(Api::inbox(token, false));
    // The list was replaced, so the old iterator no longer belongs to it and the row has to be
    // looked up again.
    row = std::find_if(list.value->begin(), list.value->end(),
                       [&](const Models::AdminChatThread &t) { return t.id == threadId; });
    ASSERT_NE(row, list.value->end());
    EXPECT_EQ(row->unread, 0);

    // Hiding by channel and contact; shown again on request and after unhiding.
    ASSERT_TRUE(await(Api::hideThread(threadId, token)).ok());
    EXPECT_FALSE(contains(*await(Api::inbox(token, false)).value, threadId));
    EXPECT_TRUE(contains(*await(Api::inbox(token, true)).value, threadId));
    ASSERT_TRUE(await(Api::unhideThread(threadId, token)).ok());
    EXPECT_TRUE(contains(*await(Api::inbox(token, false)).value, threadId));
    // Refused by the id alone, with the same text as in the stub test.
    EXPECT_EQ(await(Api::hideThread(site->id, token)).errorText, QStringLiteral("Этот диалог нельзя скрыть"));

    // The student account is no operator.
    const auto student = await(Api::login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
    ASSERT_TRUE(student.ok());
    // The dialog exists and is visible again, so the refusal comes from the account's role, and
    // its 403 shows as the fixed text.
    EXPECT_EQ(await(Api::reply(threadId, QStringLiteral("x"), student.value->token)).errorText,
              QStringLiteral("Нет прав отвечать (нужна роль оператора)."));
}
