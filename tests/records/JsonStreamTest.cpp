/*
 * Holds the in-place JSON parser to the behaviour of QJsonDocument: both get the same bytes and
 * must agree on whether to accept them and on the values read. The inputs come from a table of
 * named cases and from loops that vary nesting, string positions and cut points. A second part
 * runs the tree reader and the stream reader over the same objects and compares their outcomes as
 * text. The last test reads a long document forward, releasing what lies behind, and asks the
 * system which pages are still in memory.
 */
#include "records/JsonForm.h"
#include "records/JsonStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The length is passed on explicitly because some cases hold a NUL byte; building from a plain
// char pointer would cut the text there.
QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Equal as the readers see them: same kinds, same texts, numbers equal as
// doubles and as 64-bit integers, members and elements alike.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case QJsonValue::Double:
        // Equality alone misses two differences. 0.0 == -0.0 holds, so the signs are compared as
        // well, and 9007199254740993 equals 9007199254740992 once both are doubles, so the
        // integers are compared too. The fallback -1 comes back for a number that is no 64-bit
        // integer.
        return a.toDouble() == b.toDouble() && std::signbit(a.toDouble()) == std::signbit(b.toDouble())
            && a.toInteger(-1) == b.toInteger(-1);
    case QJsonValue::String:
        return a.toString() == b.toString();
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray(), y = b.toArray();
        // Without the size check [1] would pass as equal to [1,2], since the loop runs over the
        // elements of x only.
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameValue(x.at(i), y.at(i)))
                return false;
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject x = a.toObject(), y = b.toObject();
        // QJsonObject returns its keys sorted, so the order in which members were written plays no
        // part. Equal key lists also ensure that each lookup in y below finds a member.
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!sameValue(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    default:
        return a == b;
    }
}

// The reader accepts what QJsonDocument accepts and reads the same values.
void expectAsQt(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument qt = QJsonDocument::fromJson(text, &error);
    const auto doc = Json::Document::parse(text);
    const bool qtAccepts = error.error == QJsonParseError::NoError;
    // The assertion leaves only this helper when it fails, not the calling test, so loops go on to
    // their next input. When both parsers refuse, there are no values to compare and the check is
    // done.
    ASSERT_EQ(doc.has_value(), qtAccepts) << (qtAccepts ? "Qt accepts" : qPrintable(error.errorString()));
    if (!doc)
        return;
    const QJsonValue expected = qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array());
    EXPECT_TRUE(sameValue(Json::toQJsonValue(doc->root()), expected))
        << QJsonDocument(Json::toQJsonValue(doc->root()).toArray()).toJson(QJsonDocument::Compact).constData();
}

// The text is a string_view so that a row can give its length and keep a NUL byte: "nul after"
// passes 3 bytes, the brackets and the NUL.
struct Case {
    const char *name;
    std::string_view text;
};

// Rows hold no expected result, as QJsonDocument decides at run time whether a text is accepted.
// Some literals are split in two, as in "\x01" "b", because a hex escape takes in all hex digits
// that follow and would swallow the b.
const Case kCases[] = {
    // Shapes and white space.
    {"empty", ""},
    {"only space", " \n"},
    {"empty array", "[]"},
    {"empty object", "{}"},
    {"spaced", " { \"a\" : [ 1 , { } , [ ] ] , \"b\" : null }\r\n\t"},
    {"byte order mark", "\xEF\xBB\xBF[1]"},
    {"mark after space", " \xEF\xBB\xBF[1]"},
    {"mark inside", "[\xEF\xBB\xBF]"},
    {"form feed is no space", "[\f1]"},
    {"no-break space is no space", "[\xC2\xA0]"},
    {"scalar at the top", "1"},
    {"string at the top", "\"a\""},
    {"null at the top", "null"},
    {"garbage after", "[] x"},
    {"second document", "[][]"},
    {"nul after", std::string_view("[]\0", 3)},
    {"extra close", "[1]]"},
    {"trailing comma in array", "[1,]"},
    {"leading comma", "[,1]"},
    {"trailing comma in object", "{\"a\":1,}"},
    {"key without value", "{\"a\"}"},
    {"bare key", "{a:1}"},
    {"number key", "{1:1}"},
    {"missing comma", "[1 2]"},
    {"missing member comma", "{\"a\":1 \"b\":2}"},
    {"colon in array", "[1,\"a\":2]"},
    {"literals", "[true,false,null]"},
    {"cut literal", "[tru]"},
    {"long literal", "[nulls]"},
    {"capital literal", "[True]"},
    // Duplicates: the last one wins.
    {"duplicate keys", "{\"a\":1,\"b\":2,\"a\":[3]}"},
    {"escaped duplicate", "{\"a\":1,\"\\u0061\":2}"},
    {"empty key", "{\"\":1}"},
    // Numbers.
    {"integers", "[0,-0,1,-1,9223372036854775807,-9223372036854775808]"},
    {"past 64 bits", "[9223372036854775808,-9223372036854775809,123456789012345678901234567890]"},
    {"past 53 bits", "[9007199254740993,-9007199254740993.0]"},
    {"fractions", "[0.1,2.5E-3,1.5e3,1e+5,1e-5,1.0,1.0e-0,-0.0,-0e5]"},
    {"dot forms Qt takes", "[1.,.5,-.5,0.e1,1.e5,0.,-0.]"},
    {"lone dot", "[.]"},
    {"minus dot", "[-.]"},
    {"dot exponent", "[.e1]"},
    {"lone minus", "[-]"},
    {"double minus", "[--1]"},
    {"plus", "[+1]"},
    {"leading zero", "[01]"},
    {"minus leading zero", "[-01]"},
    {"double zero", "[00]"},
    {"hex", "[0x10]"},
    {"empty exponent", "[1e]"},
    {"signed empty exponent", "[1e+]"},
    {"exponent then dot", "[1e5.0]"},
    {"two dots", "[1.2.3]"},
    {"overflow", "[1e400]"},
    {"negative overflow", "[-1e400]"},
    {"just past the largest", "[1.7976931348623159e308]"},
    {"largest", "[1.7976931348623157e308,1.7976931348623158e308]"},
    {"underflow", "[1e-400]"},
    {"half the least rounds to zero", "[2.4703282292062327e-324]"},
    {"least", "[4.9406564584124654e-324,-1e-320]"},
    {"zero with a tiny exponent", "[0e-400,0.0e999]"},
    {"long mantissa underflow", "[100000000000000000000000000000000000000000000e-400]"},
    {"infinity", "[Infinity]"},
    {"not a number", "[NaN]"},
    {"number ends the input", "[1"},
    // Strings and escapes.
    {"plain escapes", R"(["\"\\\/\b\f\n\r\t"])"},
    {"unicode escapes", R"(["\u0041\u00e9\u20AC\uD83D\uDE00x"])"},
    {"lone surrogates", R"(["\ud800","\udc00\ud800","\uD800\u0041"])"},
    {"escaped nul", R"(["a\u0000b"])"},
    {"short unicode escape", R"(["\u12"])"},
    {"bad hex", R"(["\uZZZZ"])"},
    {"unknown escape stands for itself", R"(["\x\'\U0041"])"},
    {"escaped control byte", "[\"\\\x01\"]"},
    {"escaped high byte", "[\"\\\xFF\"]"},
    {"escape splits a sequence", "[\"\\\xC3\xA9\"]"},
    {"backslash at the end", "[\"\\"},
    {"raw control characters", "[\"a\x01" "b\",\"a\tb\",\"a\x7F" "b\"]"},
    {"raw nul", std::string_view("[\"a\0b\"]", 7)},
    {"unterminated string", "[\"abc"},
    {"unterminated key", "{\"a"},
    // UTF-8.
    {"valid sequences", "[\"\xE2\x82\xAC\xF0\x9F\x98\x80\xEE\x80\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBF\xD0\xAF\"]"},
    {"lone high byte", "[\"\xFF\"]"},
    {"overlong two", "[\"\xC0\x80\"]"},
    {"overlong three", "[\"\xE0\x80\x80\"]"},
    {"overlong four", "[\"\xF0\x80\x80\x80\"]"},
    {"encoded surrogate", "[\"\xED\xA0\x80\"]"},
    {"past U+10FFFF", "[\"\xF4\x90\x80\x80\"]"},
    {"F5 lead", "[\"\xF5\x80\x80\x80\"]"},
    {"five bytes", "[\"\xF8\x88\x80\x80\x80\"]"},
    {"cut sequence", "[\"\xE2\x82\"]"},
    {"cut at the end", "[\"\xC3"},
    {"lone continuation", "[\"\x80\"]"},
    {"invalid key", "{\"\xFF\":1}"},
    {"byte order marks in strings", "[\"\xEF\xBB\xBF\xEF\xBB\xBF" "a\",\"\\n\xEF\xBB\xBF" "b\",\"c\xEF\xBB\xBF\",\"\xEF\xBB\xBF\\n\"]"},
};

// GoogleTest finds this overload through the namespace of Case, so the two must stay together.
// Failures then show the row's name instead of its bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class JsonStreamCases : public testing::TestWithParam<Case> {};

TEST_P(JsonStreamCases, AcceptsAndReadsLikeQJsonDocument)
{
    expectAsQt(bytes(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, JsonStreamCases, testing::ValuesIn(kCases), [](const auto &info) {
    // GoogleTest allows only letters, digits and underscores in these names, so "past U+10FFFF"
    // becomes past_U_10FFFF. Names in the table must therefore still differ after the replacement.
    std::string name;
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold.
    for (const char c : std::string_view(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(JsonStream, NestingStopsWhereQtStops)
{
    // The first three depths straddle 1024, so a limit that is off by one in either direction
    // shows up; 5000 lies well past it.
    for (const int depth : {1023, 1024, 1025, 5000}) {
        SCOPED_TRACE(depth);
        expectAsQt(QByteArray(depth, '[') + QByteArray(depth, ']'));
        QByteArray objects;
        for (int i = 0; i < depth; ++i)
            objects += "{\"a\":";
        expectAsQt(objects + "1" + QByteArray(depth, '}'));
        // Unclosed and deep: refused without running out of stack.
        expectAsQt(QByteArray(depth * 20, '['));
    }
}

// The check tells where each top-level value starts, as walking the
// elements finds them; strings are scanned eight bytes at a time, so what
// ends or breaks a run (a quote, an escape, a Cyrillic letter, a bad byte)
// is put at every place of a word.
TEST(JsonStream, CheckFindsTheTopLevelStarts)
{
    // The mix is deliberate: \xFF and a lone \xC3 make the text invalid, so the refusal too is
    // tried at each offset, while the escapes and whole letters keep it valid.
    const std::string_view breaks[] = {"\\\"", "\\n", "\xD0\xAF", "\xE2\x82\xAC", "\xFF", "\xC3", "\x01"};
    // Offsets 0 to 16 cover two full eight-byte words and the first byte of a third.
    for (int at = 0; at < 17; ++at) {
        for (const std::string_view b : breaks) {
            // The root has four elements: a string, an object, the number 7 and an array. The
            // nested "k" value and "x" must not be reported as starts.
            const std::string text = "[\"" + std::string(size_t(at), 'a') + std::string(b) + std::string(20, 'b')
                + "\", {\"k\":\"" + std::string(size_t(at), 'c') + std::string(b) + "\"} ,  7,[\"x\"]]";
            SCOPED_TRACE(testing::Message() << at << " " << text);
            const QByteArray json(text.data(), qsizetype(text.size()));
            expectAsQt(json);
            std::vector<const char *> starts;
            const std::optional<Json::Document> doc = Json::Document::parse(json, &starts);
            // A refused text has no elements to walk; that the refusal is right was checked by
            // expectAsQt above.
            if (!doc)
                continue;
            std::vector<const char *> walked;
            for (Json::Elements e(doc->root()); e.next();)
                walked.push_back(e.value().position());
            // These are addresses, not contents, so both lists must point into the same bytes as
            // well as agree in order and number.
            EXPECT_EQ(starts, walked);
            EXPECT_EQ(qsizetype(starts.size()), doc->rootSize());
        }
    }
    std::vector<const char *> members;
    const QByteArray object = R"( { "a" : 1 , "b":[2] })";
    const std::optional<Json::Document> doc = Json::Document::parse(object, &members);
    ASSERT_TRUE(doc);
    // The size must be asserted before the elements are used. For an object the reported starts
    // are those of the member values, not of the keys, hence '1' and '['.
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(*members[0], '1');
    EXPECT_EQ(*members[1], '[');
}

// Strings are passed over a word at a time: their closing quote and their
// escapes are put at every place of a word, from every start, in keys, in
// values and in elements, and at the very end of the bytes.
TEST(JsonStream, StringsEndWhereverTheirQuoteFalls)
{
    // The escaped backslash is the counterpart of the escaped quote: in \\" the quote does end the
    // string, while in \" it does not, so a scan may not just look at the byte before.
    const std::string_view marks[] = {"", "\\\"", "\\\\", "\\u0041", "\xD1\x8F", "\xF0\x9F\x8C\xB8"};
    // Leading spaces move the start of the string through all eight offsets within a word, counted
    // from the start of the text.
    for (int lead = 0; lead < 8; ++lead) {
        for (int length = 0; length < 18; ++length) {
            for (const std::string_view mark : marks) {
                // The tail is 0 to 2 letters long, so the mark sometimes touches the closing
                // quote: length 6 adds no b, length 8 adds two.
                const std::string text = std::string(size_t(length), 'a') + std::string(mark) + std::string(size_t(length % 3), 'b');
                const std::string pad(size_t(lead), ' ');
                SCOPED_TRACE(testing::Message() << lead << " " << length << " " << text);
                expectAsQt(bytes(pad + "{\"" + text + "\":\"" + text + "\",\"k\":[\"" + text + "\",\"" + text + "\"]}"));
                // Here only the bracket follows the closing quote, so a scan by whole words has to
                // cope with fewer than eight bytes left.
                expectAsQt(bytes(pad + "[\"" + text + "\"]"));
            }
        }
    }
}

TEST(JsonStream, EveryCutOfADocumentIsRefused)
{
    const QByteArray whole = R"({"items":[{"id":"a\u00e9","n":-1.5e3,"ok":true,"tags":["x"],"none":null}],"т":"Ё"})";
    expectAsQt(whole);
    // The full length is left out, as only the last brace closes the root. Cuts also fall inside
    // escapes, the number, literals and the two-byte Cyrillic letters.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        expectAsQt(whole.left(size));
    }
}

TEST(JsonStream, ValuesReadInPlace)
{
    const auto doc = Json::Document::parse(R"({"s":"plain","e":"a\"b","n":"5","k":12,"d":-0.25,"b":false,"z":null})");
    ASSERT_TRUE(doc);
    QStringList keys;
    for (Json::Members m(doc->root()); m.next();) {
        keys << QString::fromUtf8(m.rawKey().data(), qsizetype(m.rawKey().size()));
        const Json::Value v = m.value();
        if (m.keyIs("s")) {
            EXPECT_TRUE(v.textIs("plain"));
            // A prefix must not match: the comparison has to cover the whole string.
            EXPECT_FALSE(v.textIs("plai"));
        } else if (m.keyIs("e")) {
            // The comparison is with the decoded text: the document holds a backslash before the
            // quote, the argument does not.
            EXPECT_TRUE(v.textIs("a\"b"));
        } else if (m.keyIs("n")) {
            EXPECT_TRUE(v.isString());
            EXPECT_FALSE(v.isDouble());
            EXPECT_EQ(v.toDouble(), 0) << "a text is no number";
        } else if (m.keyIs("k")) {
            EXPECT_EQ(v.toInteger(), 12);
            EXPECT_EQ(v.toString(), QString()) << "a number is no text";
        } else if (m.keyIs("d")) {
            EXPECT_EQ(v.toDouble(), -0.25);
            // -0.25 is no integer, so the caller's fallback 7 comes back rather than a truncated
            // 0.
            EXPECT_EQ(v.toInteger(7), 7);
        } else if (m.keyIs("b")) {
            EXPECT_TRUE(v.isBool());
            EXPECT_FALSE(v.toBool());
        } else if (m.keyIs("z")) {
            EXPECT_TRUE(v.isNull());
        }
    }
    // Members come in the order they were written, not sorted. The list also proves that the walk
    // reached each key, without which the checks in the branches above could be skipped unseen.
    EXPECT_EQ(keys, (QStringList{"s", "e", "n", "k", "d", "b", "z"}));
    // Not a container: nothing to walk.
    EXPECT_FALSE(Json::Members(Json::Value()).next());
    // The root is an object, so walking it as an array ends at once instead of giving its members.
    EXPECT_FALSE(Json::Elements(doc->root()).next());
}

} // namespace

namespace {

// Both record readers, each over its own form of the same object.
struct RecordReaders {
    QJsonObject tree;
    // Empty when the text is refused; expectSameRead asserts that it holds a document before using
    // the root.
    std::optional<Json::Document> doc;
    explicit RecordReaders(const QByteArray &json) : tree(QJsonDocument::fromJson(json).object()), doc(Json::Document::parse(json)) {}
};

// What a read gave: the value's text form, or the key it failed on.
template<typename Reader, typename F>
QString outcome(const Reader &reader, F read)
{
    try {
        // The prefixes keep the two outcomes apart, so a value that happens to read like a key is
        // not taken for a failure. Other exception types pass through and fail the test.
        return QStringLiteral("value ") + read(reader);
    } catch (const Records::RecordJsonError &e) {
        return QStringLiteral("fails on ") + e.key();
    }
}

template<typename F>
void expectSameRead(const RecordReaders &r, const char *what, F read)
{
    ASSERT_TRUE(r.doc);
    const Records::JsonReader tree(r.tree);
    const Records::StreamReader inPlace(r.doc->root());
    // The same callable runs on two unrelated reader types, which is why the callers pass generic
    // lambdas.
    EXPECT_EQ(outcome(tree, read), outcome(inPlace, read)) << what;
}

// The marker keeps an absent value apart from an empty string, which would otherwise print alike.
QString shown(const std::optional<QString> &v) { return v ? *v : QStringLiteral("<none>"); }
// Serves the integer, double and boolean optionals; for the other types the plain overloads win
// over the template.
template<typename T>
QString shown(const std::optional<T> &v) { return v ? QString::number(*v) : QStringLiteral("<none>"); }
QString shown(const std::optional<QStringList> &v) { return v ? v->join(u'|') : QStringLiteral("<none>"); }
QString shown(const std::optional<QDateTime> &v) { return v ? v->toString(Qt::ISODate) : QStringLiteral("<none>"); }

} // namespace

// The cache readers of every kind answer alike on both forms: missing, null,
// wrong type, fine, a repeated key (the last wins), an escaped key.
TEST(JsonStream, RecordReaderAnswersAsTheTreeReader)
{
    const char *const values[] = {"\"x\"", "\"\"", "12", "-3", "1.5", "9223372036854775807", "9223372036854775808.0",
                                  "1e300", "true", "false", "null", "[\"a\",\"b\"]", "[\"a\",1]", "[]", "{}",
                                  "\"2024-05-01T10:20:30Z\"", "\"2024-05-01\"", "\"2024-02-30T10:20:30Z\""};
    // The first object has no "k" at all and stands for the missing member. The loop adds four
    // forms for each of the 18 values, 73 objects in total.
    QList<QByteArray> objects{R"({"other":1})"};
    for (const char *v : values) {
        objects << QByteArray(R"({"k":)") + v + "}";
        objects << QByteArray(R"({"k":"first","k":)") + v + "}";
        // The last member wins even when it is null: the earlier value must not show through, so
        // required reads fail and optional ones give nothing.
        objects << QByteArray(R"({"k":)") + v + R"(,"k":null})";
        objects << QByteArray(R"({"\u006b":)") + v + "}";
    }
    for (const QByteArray &json : objects) {
        SCOPED_TRACE(json.constData());
        const RecordReaders r(json);
        expectSameRead(r, "string", [](const auto &x) { return x.string("k"); });
        expectSameRead(r, "optString", [](const auto &x) { return shown(x.optString("k")); });
        expectSameRead(r, "integer", [](const auto &x) { return QString::number(x.integer("k")); });
        expectSameRead(r, "optInteger", [](const auto &x) { return shown(x.optInteger("k")); });
        // 17 significant digits are enough to tell any two doubles apart, so a difference in the
        // last bit shows in the text.
        expectSameRead(r, "number", [](const auto &x) { return QString::number(x.number("k"), 'g', 17); });
        expectSameRead(r, "optNumber", [](const auto &x) { return shown(x.optNumber("k")); });
        expectSameRead(r, "boolean", [](const auto &x) { return QString::number(x.boolean("k")); });
        expectSameRead(r, "optBoolean", [](const auto &x) { return shown(x.optBoolean("k")); });
        expectSameRead(r, "date", [](const auto &x) { return x.date("k").toString(Qt::ISODate); });
        expectSameRead(r, "optDate", [](const auto &x) { return shown(x.optDate("k")); });
        expectSameRead(r, "strings", [](const auto &x) { return x.strings("k").join(u'|'); });
        expectSameRead(r, "optStrings", [](const auto &x) { return shown(x.optStrings("k")); });
    }
}

namespace {

// The share of the pages of [begin, end) that are resident.
double residentShare(const char *begin, const char *end)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // Rounds inwards to whole pages, since a page at either edge also holds bytes outside the
    // range. With 4096-byte pages, 5000 to 20000 becomes 8192 to 16384, two pages. The mask relies
    // on the page size being a power of two.
    const uintptr_t from = (uintptr_t(begin) + page - 1) & ~(page - 1);
    const uintptr_t to = uintptr_t(end) & ~(page - 1);
    // A range without a whole page counts as resident, which also keeps the division below from
    // being by zero.
    if (to <= from)
        return 1;
    std::vector<unsigned char> pages((to - from) / page);
    if (mincore(reinterpret_cast<void *>(from), to - from, pages.data()) != 0)
        return -1;
    size_t resident = 0;
    for (unsigned char p : pages)
        resident += p & 1;
    return double(resident) / double(pages.size());
}

} // namespace

// A long list read forward, element by element, lets the pages it has read
// go and reads on unchanged, but only from bytes the document holds alone:
// bytes also held by someone else, or not owned at all, stay as they were.
TEST(JsonStream, ALongDocumentReadForwardLetsTheReadPagesGoWhenItHoldsThemAlone)
{
    // Comes to about 3.7 MB, many hundreds of pages, so the share of resident pages is a
    // meaningful measure. Each text depends on its index, which lets a misplaced element be
    // noticed.
    QByteArray text = "[";
    for (int i = 0; i < 30000; ++i)
        text += (i ? "," : "") + QByteArray(R"({"id":")") + QByteArray::number(i) + R"(","text":")"
            + QByteArray(100, char('a' + i % 26)) + "\"}";
    text += "]";
    // A separate copy: it is the reference for later comparisons and the memory behind the
    // NotOwned case.
    const std::string original(text.constData(), size_t(text.size()));

    enum Holder { Alone, SharedElsewhere, NotOwned };
    for (const Holder holder : {Alone, SharedElsewhere, NotOwned}) {
        SCOPED_TRACE(int(holder));
        QByteArray owned(original.data(), qsizetype(original.size()));
        // QByteArray shares its data on copy, so this adds a second holder of the same bytes
        // rather than a second buffer.
        QByteArray elsewhere = holder == SharedElsewhere ? owned : QByteArray();
        QByteArray given = holder == NotOwned ? QByteArray::fromRawData(original.data(), qsizetype(original.size()))
                                              : std::move(owned);
        // The move is essential: a copy left in given would be another holder, and the Alone case
        // would no longer be one.
        std::optional<Json::Document> doc = Json::Document::parse(std::move(given));
        ASSERT_TRUE(doc);
        const char *begin = doc->bytes().constData();
        const char *middle = nullptr;
        int read = 0;
        int wrong = 0;
        for (Json::Elements e(doc->root()); e.next(); ++read) {
            // Called before the element is read and with its own start, so only bytes behind it
            // may go. The loop must not return to earlier elements afterwards.
            doc->letGoBefore(e.value().position());
            // Kept as an address to measure up to; nothing is read through it.
            if (read == 15000)
                middle = e.value().position();
            QString id;
            QString textValue;
            for (Json::Members m(e.value()); m.next();) {
                if (m.keyIs("id"))
                    id = m.value().toString();
                else if (m.keyIs("text"))
                    textValue = m.value().toString();
            }
            // Element 27, for example, must have the id "27" and a hundred letters b. Mismatches
            // are counted so that a fault gives one message instead of thousands.
            if (id != QString::number(read) || textValue != QString(100, QChar(u'a' + read % 26)))
                ++wrong;
        }
        EXPECT_EQ(read, 30000);
        EXPECT_EQ(wrong, 0);
        ASSERT_NE(middle, nullptr);
        if (holder == Alone) {
            // The first half spans about 455 pages of 4096 bytes, so some 22 may still be
            // resident. The bytes are not compared here, as released pages need not keep their
            // text.
            EXPECT_LT(residentShare(begin, middle), 0.05);
        } else {
            // Residency is measured before the bytes are compared, because reading them would
            // bring absent pages back and hide a release.
            EXPECT_EQ(residentShare(begin, middle), 1.0);
            EXPECT_EQ(std::string(begin, size_t(doc->bytes().size())), original);
        }
        if (holder == SharedElsewhere) {
            // The other holder must still see its full text, though the document has been read to
            // the end.
            EXPECT_EQ(std::string(elsewhere.constData(), size_t(elsewhere.size())), original);
        }
    }
}
