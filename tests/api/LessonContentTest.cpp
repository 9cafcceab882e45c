// Lesson content and video against the stub, and the two text functions.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/LessonContent.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Checks how a lesson is read into a title and blocks, how its video address is obtained, and the
// two pure text functions for stripping markup and finding a marathon day. The lesson tests
// register stub replies, await the call and compare both the result and the requests sent. A video
// takes two requests in order: the lesson, to find an asset id, then the access endpoint, which
// answers with the manifest address. A transport failure in either one fails the call, but an
// unusable answer from the server does not.
class LessonContent : public StubApiTest {};

// Wraps a UTF-8 literal as a present optional, so an empty literal becomes present but empty, not
// absent.
std::optional<QString> opt(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Tags go before entities are decoded, so an escaped &lt;p&gt; survives as visible text. The
// ampersand is decoded ahead of the others, which is why &amp;lt; ends up as a plain "<". Entity
// names are case-sensitive and numeric entities stay as written. Script, style and comments vanish
// together with their contents.
TEST(StripHTML, Replacements)
{
    struct Case { const char *in; const char *want; };
    // A closed paragraph leaves a blank line, a list item a single line break, and longer runs of
    // blank lines shrink to one. The form "<br />" with a space is removed without a break, so
    // "a<br />b" gives "ab". Outer whitespace is trimmed.
    const Case cases[] = {
        {"<p>Первый</p><p>Второй</p>", "Первый\n\nВторой"},
        {"<p>Первый</p>\n<p>Второй</p>\n", "Первый\n\nВторой"},
        {"<div>a</div>\n\n\n<div>b</div>", "a\n\nb"},
        {"a\n \t\n\t \n\nb", "a\n\nb"},
        {"a\n\nb", "a\n\nb"},
        {"строка<BR>вторая<Br/>третья", "строка\nвторая\nтретья"},
        {"a<br />b", "ab"},
        {"<ul><li>один</li><li>два</li></ul>", "один\nдва"},
        {"<ul><li class=\"x\">один</li><LI>два</LI></ul>", "один\nдва"},
        {"<p>Список:</p><ul><li>a</li></ul><p>после</p>", "Список:\n\na\nпосле"},
        {"<link rel=x>текст", "текст"},
        {"&amp;lt;b&amp;gt;", "<b>"},
        {"&lt;p&gt;x&lt;/p&gt;", "<p>x</p>"},
        {"a&NBSP;b", "a&NBSP;b"},
        {"A&nbsp;&mdash;&ndash;&quot;q&quot;", "A \u2014\u2013\"q\""},
        {"&#8212; &laquo;", "&#8212; &laquo;"},
        {"x<STYLE type=\"text/css\">p {\n color: red }</style>y", "xy"},
        {"<script>if (a < b) alert(1)</script>ok", "ok"},
        {"a<!-- one -->b<!--\ntwo\n-->c", "abc"},
        {"<p></p>", ""},
        {"  <b>жирный</b>\n", "жирный"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        const auto out = Api::stripHTML(opt(c.in));
        // Even "<p></p>", which strips to nothing, has to return a present empty string.
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, QString::fromUtf8(c.want));
    }
    EXPECT_FALSE(Api::stripHTML(std::nullopt).has_value());
    // Empty input gives an absent result, unlike markup that merely strips down to empty.
    EXPECT_FALSE(Api::stripHTML(QString()).has_value());
}

// Digits count when one or two of them stand at the start or after a space and the exact word
// "день" follows. So "123 день", "Марафон,2-й день" and "3-й деньги" give nothing, while "05-й
// день" gives 5.
TEST(MarathonDay, DigitsOrdinalsAndWordBoundaries)
{
    struct Case { const char *title; std::optional<int64_t> want; };
    // Spelled-out ordinals are stricter: they must open the title and be followed by "день
    // марафона". Letter case is ignored, and "четвёртый" matches with either ё or е.
    const Case cases[] = {
        {"3-й день: дыхание", 3},
        {"12 день", 12},
        {"05-й день марафона", 5},
        {"7день", 7},
        {"Марафон. 2-ой день", 2},
        {"Итоги, 10-го дня", std::nullopt},
        {"3. день", 3},
        {"5-Й ДЕНЬ", 5},
        {"Сегодня 4-й день", 4},
        {"123 день", std::nullopt},
        {"Марафон,2-й день", std::nullopt},
        {"День 3", std::nullopt},
        {"3-й деньги", std::nullopt},
        {"1-го дня", std::nullopt},
        {"Первый день марафона: знакомство", 1},
        {"ЧЕТВЁРТЫЙ день марафона", 4},
        {"четвертый день марафона", 4},
        {"Десятый день марафона", 10},
        {"Урок: первый день марафона", std::nullopt},
        {"Второй день", std::nullopt},
        {"шестойдень марафона", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Api::marathonDay(QString::fromUtf8(c.title)), c.want);
    }
}

TEST_F(LessonContent, DetailRequestAndBlocks)
{
    // The id "l/1 x" needs both its slash and its space escaped to reach this registration.
    stub.on("GET", "/api/lessons/l%2F1%20x", StubReply::json(R"({
        "title": "Дыхание",
        "content": {"blocks": [
            {"type": "text", "data": {"html": "<p>Вдох</p><p>Выдох</p>", "text": "ignored"}},
            {"type": "video", "visibility": "hidden", "data": {"assetId": "a0"}},
            {"type": "text", "data": {"visibility": "hidden", "html": "", "text": "not used"}},
            {"data": {"content": "просто текст"}},
            {"type": "gallery", "data": {"images": [
                {"url": "/uploads/1.jpg"}, "2.jpg", 3, {"alt": "x"}, "data:image/png;base64,AA", "", "https://cdn.example/4.jpg"]}},
            {"type": "file", "data": {"url": "files/plan.pdf", "name": "План.pdf"}},
            {"type": "audio", "data": {"url": "https://cdn.example/a.mp3", "fileName": "Медитация.mp3", "name": "other"}},
            {"type": "video", "data": {"assetId": "a1", "text": 5}}
        ]}
    })"));
    const auto out = await(Api::lessonDetail(QStringLiteral("l/1 x"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
    // Expected addresses are built from the stub's own base, because relative addresses in a
    // lesson are resolved against the service.
    const QString base = stub.baseUrl();
    const Api::LessonDetail &d = *out.value;
    EXPECT_EQ(d.title, QStringLiteral("Дыхание"));
    ASSERT_EQ(d.blocks.size(), 7) << "only the block hidden by its own visibility is left out";

    EXPECT_EQ(d.blocks[0].type, QStringLiteral("text"));
    // The html field is preferred over the text beside it, and its markup is stripped: two
    // paragraphs become two texts with a blank line between.
    EXPECT_EQ(d.blocks[0].text, QStringLiteral("Вдох\n\nВыдох"));

    // The hidden mark of this block sits inside data, where it has no effect, so the block stays
    // in the list.
    EXPECT_FALSE(d.blocks[1].text.has_value()) << "the empty html is taken and strips to absent";

    // A block without a type is taken as text, and its words come from data.content.
    EXPECT_EQ(d.blocks[2].type, QStringLiteral("text"));
    EXPECT_EQ(d.blocks[2].text, QStringLiteral("просто текст"));

    // Seven entries give five images. The number and the object without a url are skipped, "2.jpg"
    // gains a slash after the base, and data and https addresses pass unchanged. The empty string
    // keeps its place as an empty entry.
    const QStringList wantImages = {base + QStringLiteral("/uploads/1.jpg"), base + QStringLiteral("/2.jpg"),
                                    QStringLiteral("data:image/png;base64,AA"), QString(),
                                    QStringLiteral("https://cdn.example/4.jpg")};
    EXPECT_EQ(d.blocks[3].images, wantImages);
    EXPECT_FALSE(d.blocks[3].url.has_value());

    EXPECT_EQ(d.blocks[4].url, base + QStringLiteral("/files/plan.pdf"));
    EXPECT_EQ(d.blocks[4].fileName, QStringLiteral("План.pdf"));
    EXPECT_EQ(d.blocks[5].url, QStringLiteral("https://cdn.example/a.mp3"));
    // When both are given, fileName wins over name.
    EXPECT_EQ(d.blocks[5].fileName, QStringLiteral("Медитация.mp3"));

    EXPECT_EQ(d.blocks[6].assetId, QStringLiteral("a1"));
    // A numeric text is treated as absent and does not spoil the rest of the block.
    EXPECT_FALSE(d.blocks[6].text.has_value());

    QSet<QUuid> ids;
    for (const auto &b : d.blocks)
        ids.insert(b.id);
    // A set drops duplicates, so equal sizes mean that no two blocks share an id.
    EXPECT_EQ(ids.size(), d.blocks.size());
    const auto again = await(Api::lessonDetail(QStringLiteral("l/1 x"), QStringLiteral("tk")));
    ASSERT_TRUE(again.ok());
    EXPECT_NE(again.value->blocks[0].id, d.blocks[0].id) << "ids are made anew on every read";
}

// Valid JSON of the wrong shape still succeeds: the title falls back to "Урок" and the blocks to
// none. One element that is not an object voids the whole block list. An error status fails with a
// general text, and the server's own message is not used.
TEST_F(LessonContent, DetailShapesAndFailures)
{
    struct Case { QByteArray body; int status; QString title; int blocks; QString error; };
    const Case cases[] = {
        {R"({"title":"T","content":"<p>x</p>"})", 200, QStringLiteral("T"), 0, {}},
        {R"({"content":{"blocks":[{"type":"text"}]}})", 200, QStringLiteral("Урок"), 1, {}},
        {R"({"title":"T","content":{"blocks":[{"type":"text"},"x"]}})", 200, QStringLiteral("T"), 0, {}},
        {R"([1,2])", 200, QStringLiteral("Урок"), 0, {}},
        {R"({"message":"нет"})", 403, {}, 0, QStringLiteral("Ошибка сервера (403)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("GET", "/api/lessons/l1", StubReply::json(c.body, c.status));
        const auto out = await(Api::lessonDetail(QStringLiteral("l1"), QStringLiteral("tk")));
        // A filled error text marks a case that must fail; title and blocks mean nothing there, so
        // the loop moves on.
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(out.failedWith<Api::ApiError>());
            EXPECT_EQ(out.errorText, c.error);
            continue;
        }
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(out.value->title, c.title);
        EXPECT_EQ(out.value->blocks.size(), c.blocks);
    }
    stub.on("GET", "/api/lessons/l1", StubReply::json("<html>oops</html>"));
    const auto out = await(Api::lessonDetail(QStringLiteral("l1"), QStringLiteral("tk")));
    // A body that is not JSON at all fails the call even with status 200, whereas an array in
    // place of the object is tolerated above.
    EXPECT_TRUE(out.failedWith<Lumera::JsonError>());
}

// The first block whose type is exactly "video" decides. "Video" with a capital does not match, an
// asset on a text block is ignored, and a hidden block still counts, although the detail call
// leaves it out.
TEST_F(LessonContent, VideoAsksForTheFirstVideoBlocksAsset)
{
    stub.on("GET", "/api/lessons/l1", StubReply::json(R"({"content":{"blocks":[
        {"type":"text","data":{"assetId":"not-video"}},
        {"type":"Video","data":{"assetId":"capital"}},
        {"type":"video","visibility":"hidden","data":{"assetId":"a 1&b"}},
        {"type":"video","data":{"assetId":"second"}}]}})"));
    stub.on("GET", "/api/lessons/l1/video/access", StubReply::json(R"({"manifestUrl":"/hls/a1/master.m3u8"})"));
    const auto out = await(Api::lessonVideo(QStringLiteral("l1"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    ASSERT_EQ(stub.requests().size(), 2);
    // The asset "a 1&b" must be escaped in full: a raw ampersand would end the parameter after "a
    // 1".
    EXPECT_EQ(stub.last().target, "/api/lessons/l1/video/access?assetId=a%201%26b");
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
    ASSERT_TRUE(out.value->has_value());
    // The outcome holds an optional address, hence the double dereference after both layers were
    // checked.
    EXPECT_EQ(**out.value, QUrl(stub.baseUrl() + QStringLiteral("/hls/a1/master.m3u8")));
}

// No asset id is not a reason to stop: the access request goes out without the parameter. This
// holds for a 404 lesson page, for a numeric asset, and for a first video block without one, where
// the search does not go on to "later".
TEST_F(LessonContent, VideoSecondRequestIsSentWithoutAnAsset)
{
    struct Case { QByteArray lesson; int status; };
    const Case cases[] = {
        {"<html>Not found</html>", 404},
        {R"({"content":{"blocks":[{"type":"text"}]}})", 200},
        {R"({"content":{"blocks":[{"type":"video"},{"type":"video","data":{"assetId":"later"}}]}})", 200},
        {R"({"content":{"blocks":[{"type":"video","data":{"assetId":7}}]}})", 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lesson.toStdString());
        // The request count below covers a single round, so what the stub recorded before must go
        // first. Both replies are registered again right after.
        stub.clear();
        stub.on("GET", "/api/lessons/l1", StubReply::json(c.lesson, c.status));
        stub.on("GET", "/api/lessons/l1/video/access", StubReply::json(R"({"manifestUrl":"https://cdn.example/v.m3u8"})"));
        const auto out = await(Api::lessonVideo(QStringLiteral("l1"), QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        ASSERT_EQ(stub.requests().size(), 2);
        EXPECT_EQ(stub.last().target, "/api/lessons/l1/video/access");
        // Comparing the optional with a plain QUrl is false when it is absent, so a missing
        // address fails here too.
        EXPECT_EQ(*out.value, QUrl(QStringLiteral("https://cdn.example/v.m3u8")));
    }
}

// Only an http(s) address or a path on the service's own host is used: a bare
// text glued to the base URL could name another host.
TEST_F(LessonContent, VideoManifestAddresses)
{
    const QString base = stub.baseUrl();
    struct Case { QByteArray answer; int status; std::optional<QString> want; };
    const Case cases[] = {
        {R"({"manifestUrl":"/hls/x.m3u8"})", 200, base + QStringLiteral("/hls/x.m3u8")},
        {R"({"manifestUrl":"//cdn.example/x.m3u8"})", 200, base + QStringLiteral("//cdn.example/x.m3u8")},
        {R"({"manifestUrl":"https://cdn.example/x.m3u8?sig=1"})", 200, QStringLiteral("https://cdn.example/x.m3u8?sig=1")},
        {R"({"manifestUrl":"@evil.example/x.m3u8"})", 200, std::nullopt},
        {R"({"manifestUrl":".evil.example/x.m3u8"})", 200, std::nullopt},
        {R"({"manifestUrl":"hls/x.m3u8"})", 200, std::nullopt},
        {R"({"manifestUrl":"httpfoo"})", 200, std::nullopt},
        {R"j({"manifestUrl":"javascript:alert(1)"})j", 200, std::nullopt},
        {R"({"manifestUrl":"file:///etc/passwd"})", 200, std::nullopt},
        {R"({"manifestUrl":"http://"})", 200, std::nullopt},
        {R"({"manifestUrl":5})", 200, std::nullopt},
        {R"({})", 200, std::nullopt},
        {R"(["/hls/x.m3u8"])", 200, std::nullopt},
        {"not json", 200, std::nullopt},
        {R"({"manifestUrl":"/hls/x.m3u8"})", 403, std::nullopt},
    };
    // An empty lesson is enough here, since the access request is sent without an asset as well.
    // It is registered once and serves the whole loop.
    stub.on("GET", "/api/lessons/l1", StubReply::json("{}"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString() + " " + std::to_string(c.status));
        stub.on("GET", "/api/lessons/l1/video/access", StubReply::json(c.answer, c.status));
        const auto out = await(Api::lessonVideo(QStringLiteral("l1"), QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        // A refused address is a successful outcome without a value, not an error.
        if (!c.want) {
            EXPECT_FALSE(out.value->has_value()) << out.value->value_or(QUrl()).toString().toStdString();
            continue;
        }
        ASSERT_TRUE(out.value->has_value());
        EXPECT_EQ(**out.value, QUrl(*c.want));
        if (c.want->startsWith(base)) {
            // Comparing the strings alone would not show which host the joined address names once
            // parsed, so the host is checked separately.
            EXPECT_EQ((*out.value)->host(), QUrl(base).host());
        }
    }
}

TEST_F(LessonContent, VideoTransportFailures)
{
    StubReply hang;
    hang.hangUp = true;
    stub.on("GET", "/api/lessons/l1", hang);
    auto out = await(Api::lessonVideo(QStringLiteral("l1"), QStringLiteral("tk")));
    // A lost connection fails the call, unlike a 404 lesson, after which the access request is
    // still made.
    EXPECT_TRUE(out.failedWith<Lumera::TransportError>());
    EXPECT_TRUE(stub.requestsTo("/api/lessons/l1/video/access").isEmpty()) << "no second request after the first failed";

    // Replacing the first reply lets the lesson load, so the failure now comes from the access
    // request.
    stub.on("GET", "/api/lessons/l1", StubReply::json("{}"));
    stub.on("GET", "/api/lessons/l1/video/access", hang);
    out = await(Api::lessonVideo(QStringLiteral("l1"), QStringLiteral("tk")));
    EXPECT_TRUE(out.failedWith<Lumera::TransportError>());
}
