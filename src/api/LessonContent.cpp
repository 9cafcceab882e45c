/*
 * Turns a lesson's JSON into displayable blocks, finds the address of its video manifest and
 * extracts plain text and marathon day numbers from lesson strings. lessonDetail() checks the
 * status and leaves the rest to readLessonDetail(), which sends each block through readBlock()
 * and, for its text, stripHTML(). lessonVideo() makes two requests in order, as the asset id found
 * in the lesson goes into the query of the second, and manifestURL() decides whether the answer
 * may be used.
 */
#include "api/LessonContent.h"

#include "api/ObjectAnswer.h"
#include "api/Readers.h"
#include "base/Urls.h"

#include <QRegularExpression>

namespace Api {

namespace {

QList<QJsonObject> contentBlocks(const QJsonObject &lesson)
{
    const auto content = Read::object(lesson, "content");
    if (!content)
        return {};
    return Read::objects(*content, "blocks");
}

std::optional<LessonBlock> readBlock(const QJsonObject &block)
{
    // A block without a visibility compares unequal to "hidden" and so is shown; only the exact
    // word hides it.
    if (Read::text(block, "visibility") == QStringLiteral("hidden"))
        return std::nullopt;
    LessonBlock b;
    b.type = Read::text(block, "type").value_or(QStringLiteral("text"));
    const QJsonObject data = Read::objectOrEmpty(block, "data");

    const QJsonValue images = data.value(QLatin1String("images"));
    if (images.isArray()) {
        // An image may be an object with "url" or a bare string. Entries of another kind are
        // skipped, so positions in b.images need not match those in the server's array.
        for (const QJsonValue &image : images.toArray()) {
            std::optional<QString> address;
            if (image.isObject())
                address = Read::text(image.toObject(), "url");
            else if (image.isString())
                address = image.toString();
            if (address)
                b.images << Lumera::absoluteURL(*address);
        }
    }
    // The first key present wins and ends the search, even if stripping leaves nothing of it:
    // {"html": "<p>A</p>", "text": "B"} gives "A", and {"html": "<p></p>", "text": "B"} gives an
    // empty text.
    for (const char *key : {"html", "text", "content"}) {
        if (auto t = Read::text(data, key)) {
            b.text = stripHTML(t);
            break;
        }
    }
    if (auto url = Read::text(data, "url"))
        b.url = Lumera::absoluteURL(*url);
    b.fileName = Read::text(data, "fileName");
    if (!b.fileName)
        b.fileName = Read::text(data, "name");
    b.assetId = Read::text(data, "assetId");
    b.id = QUuid::createUuid();
    return b;
}

} // namespace

// A manifest address is used only where it points: an absolute http(s)
// address, or a path on the service's own host. A bare text joined to the
// base URL could name another host ("@cdn.example/..."), so it is not used.
std::optional<QUrl> manifestURL(const QString &text)
{
    QString full;
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")))
        full = text;
    else if (text.startsWith(QLatin1Char('/')))
        full = baseURL() + text;
    else
        return std::nullopt;
    const QUrl url(full, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    return url;
}

LessonDetail readLessonDetail(const QByteArray &body)
{
    const QJsonObject root = parseObject(body);
    LessonDetail detail;
    detail.title = Read::text(root, "title").value_or(QStringLiteral("Урок"));
    for (const QJsonObject &block : contentBlocks(root))
        if (auto b = readBlock(block))
            detail.blocks << *b;
    return detail;
}

QCoro::Task<LessonDetail> lessonDetail(QString lessonId, QString token)
{
    const Response resp = co_await send(request(QStringLiteral("/api/lessons/") + segment(lessonId), token));
    // This must come before the parsing, or an error answer in JSON would be shown as a lesson
    // with the default title and no blocks.
    ensureOK(resp);
    co_return readLessonDetail(resp.body);
}

QCoro::Task<std::optional<QUrl>> lessonVideo(QString lessonId, QString token)
{
    const QString lessonPath = QStringLiteral("/api/lessons/") + segment(lessonId);
    // The status is not tested here: when the lesson cannot be read, root stays empty and the
    // access request is still made, only without an asset id.
    const Response lesson = co_await send(request(lessonPath, token));

    std::optional<QString> assetId;
    QJsonObject root;
    try {
        root = parseObject(lesson.body);
    } catch (const Lumera::JsonError &) {
        // Not JSON (an error page): no asset id.
    }
    // The first video block decides. The loop ends there even if that block has no asset id, so a
    // later video is not taken in its place.
    for (const QJsonObject &block : contentBlocks(root)) {
        if (Read::text(block, "type") == QStringLiteral("video")) {
            if (auto data = Read::object(block, "data"))
                assetId = Read::text(*data, "assetId");
            break;
        }
    }

    QueryItems query;
    if (assetId)
        query.append({QStringLiteral("assetId"), *assetId});
    Request access = request(withQuery(lessonPath + QStringLiteral("/video/access"), query), token);
    std::optional<QJsonObject> answer;
    try {
        answer = co_await objectAnswer(std::move(access));
    } catch (const Lumera::JsonError &) {
        // Not JSON (an error page): no video.
    }
    if (!answer)
        co_return std::nullopt;
    const auto manifest = Read::text(*answer, "manifestUrl");
    if (!manifest)
        co_return std::nullopt;
    co_return manifestURL(*manifest);
}

std::optional<QString> stripHTML(const std::optional<QString> &html)
{
    if (!html || html->isEmpty())
        return std::nullopt;
    using RE = QRegularExpression;
    // Comments, styles and scripts go with their contents before the general tag pattern runs,
    // which would remove only the tags and leave CSS or script code in the text. The lazy *? stops
    // at the nearest closing mark, so text between two style blocks survives.
    static const RE comments(QStringLiteral("<!--[\\s\\S]*?-->"), RE::CaseInsensitiveOption);
    static const RE styles(QStringLiteral("<style[\\s\\S]*?</style>"), RE::CaseInsensitiveOption);
    static const RE scripts(QStringLiteral("<script[\\s\\S]*?</script>"), RE::CaseInsensitiveOption);
    static const RE tags(QStringLiteral("<[^>]+>"), RE::CaseInsensitiveOption);
    static const RE blankRuns(QStringLiteral("\n[ \t]*\n[ \t]*\n+"), RE::CaseInsensitiveOption);

    QString s = *html;
    s.remove(comments);
    s.remove(styles);
    s.remove(scripts);
    s.replace(QLatin1String("<br>"), QLatin1String("\n"), Qt::CaseInsensitive);
    s.replace(QLatin1String("<br/>"), QLatin1String("\n"), Qt::CaseInsensitive);
    s.replace(QLatin1String("</p>"), QLatin1String("\n\n"), Qt::CaseInsensitive);
    s.replace(QLatin1String("</div>"), QLatin1String("\n"), Qt::CaseInsensitive);
    s.replace(QLatin1String("</li>"), QLatin1String("\n"), Qt::CaseInsensitive);
    s.remove(tags);
    // Entities are decoded after the tags are gone, so that an escaped "&lt;b&gt;" stays readable
    // as "<b>" and is not removed as markup. In full, "<p>A &amp; B</p><p>C</p>" becomes "A & B",
    // a blank line and "C"; the final trimming drops the newlines of the last paragraph.
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&mdash;"), QStringLiteral("\u2014"));
    s.replace(QLatin1String("&ndash;"), QStringLiteral("\u2013"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(blankRuns, QStringLiteral("\n\n"));
    return s.trimmed();
}

// A number before "день" is tried first, anywhere in the title: "Урок 12. День" gives 12. The
// number must start the title or follow a space and has at most two digits, so "112 день" does not
// match. The Unicode option makes Cyrillic letters count as word characters, which \b needs to
// accept "3-й день" and refuse "5 деньги".
std::optional<int64_t> marathonDay(const QString &title)
{
    // One per thread: comments are read on workers.
    static thread_local const QRegularExpression dayPattern(
        QStringLiteral("(?:^|\\s)(\\d{1,2})[-\\s.]*(?:й|го|ой)?\\s*день\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QList<QPair<QString, int64_t>> ordinals = {
        {QStringLiteral("первый"), 1},    {QStringLiteral("второй"), 2},  {QStringLiteral("третий"), 3},
        {QStringLiteral("четвертый"), 4}, {QStringLiteral("четвёртый"), 4}, {QStringLiteral("пятый"), 5},
        {QStringLiteral("шестой"), 6},    {QStringLiteral("седьмой"), 7}, {QStringLiteral("восьмой"), 8},
        {QStringLiteral("девятый"), 9},   {QStringLiteral("десятый"), 10},
    };

    const QString lower = title.toLower();
    const QRegularExpressionMatch m = dayPattern.match(lower);
    if (m.hasMatch()) {
        bool ok = false;
        // With the Unicode option \d also matches digits of other scripts, which toLongLong() does
        // not read; such a title gives no day.
        const qlonglong day = m.captured(1).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return day;
    }
    // Ordinal words count only at the very start and with the full phrase: "Первый день марафона:
    // старт" gives 1, while "Первый день" alone gives nothing.
    for (const auto &[word, day] : ordinals)
        if (lower.startsWith(word + QStringLiteral(" день марафона")))
            return day;
    return std::nullopt;
}

} // namespace Api
