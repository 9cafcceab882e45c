/*
 * Reads the admin inbox and its messages, sends replies and files, and marks or hides dialogs. The
 * heaviest path is the dialog list: inbox() receives the bytes, a worker runs readThreads over
 * them, and the sorted result returns to the awaiting coroutine. When a RecordPool is given,
 * readThreads reuses records whose JSON text matches the list read last, then leaves its own
 * result there for the next read. The other calls send one request and check its outcome, hiding
 * and unhiding after parseThread has split the dialog id.
 */
#include "api/Inbox.h"
#include "api/Transfer.h"

#include "base/Clock.h"
#include "api/Members.h"
#include "api/OffThread.h"
#include "api/Readers.h"
#include "base/Numbers.h"
#include "base/Urls.h"
#include "records/RecordPool.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <algorithm>

namespace Api {

namespace {

using Models::AdminChatThread;
using Models::ThreadAttachment;
using Models::ThreadMessage;

// The id is passed through segment, while the tail is appended as it is, which lets a caller put a
// query in it, such as "/messages?limit=200".
QString threadPath(const QString &threadId, const char *tail)
{
    return QStringLiteral("/api/admin/inbox/") + segment(threadId) + QLatin1String(tail);
}

// A body that is not a JSON object, such as an HTML error page, gives nullopt, and the callers
// then fall back to a text with the status number.
std::optional<QString> bodyMessage(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    return Read::text(doc.object(), "message");
}

} // namespace

namespace Inbox {

// The 14 here must agree with the number of names and with the Fields<14> that threadOf takes, so
// a new member changes all of them. The names are in alphabetical order, as in the other two
// tables.
constexpr Read::MemberKeys<14> kThreadKeys{{"agingHours", "avatar", "channel", "chip", "chipLabel", "clientId",
                                            "clientName", "id", "lastAt", "lastInstanceLabel", "lastSnippet",
                                            "messengerName", "tags", "unread"}};

namespace {

// `timed` says whether the time came from the text (a thread without one
// takes the time it was read).
std::optional<AdminChatThread> threadOf(const Read::Fields<14> &m, bool *timed = nullptr)
{
    // These three members are required: without any one of them the dialog is dropped from the
    // list. The remaining members fall back to a default or stay absent.
    auto id = Read::text(m[kThreadKeys["id"]]);
    const auto channel = Read::text(m[kThreadKeys["channel"]]);
    auto clientName = Read::text(m[kThreadKeys["clientName"]]);
    if (!id || !channel || !clientName)
        return std::nullopt;
    AdminChatThread t;
    t.id = std::move(*id);
    // An unknown channel name does not drop the dialog; it is shown as an app one.
    t.channel = Models::fromRaw<Models::AdminChatChannel>(*channel).value_or(Models::AdminChatChannel::app);
    t.clientName = std::move(*clientName);
    t.lastSnippet = Read::text(m[kThreadKeys["lastSnippet"]]).value_or(QString());
    t.unread = Read::wholeNumber(m[kThreadKeys["unread"]]).value_or(0);
    const auto at = Read::timestamp(m[kThreadKeys["lastAt"]]);
    t.lastAt = at ? *at : Lumera::now();
    if (timed)
        *timed = at.has_value();
    t.agingHours = Read::wholeNumber(m[kThreadKeys["agingHours"]]).value_or(0);
    t.lastInstanceLabel = Read::text(m[kThreadKeys["lastInstanceLabel"]]);
    t.tags = Read::texts(m[kThreadKeys["tags"]]);
    t.clientId = Read::nonEmptyText(m[kThreadKeys["clientId"]]);
    t.messengerName = Read::nonEmptyText(m[kThreadKeys["messengerName"]]);
    t.avatarUrl = Read::nonEmptyText(m[kThreadKeys["avatar"]]);
    t.chip = Read::nonEmptyText(m[kThreadKeys["chip"]]);
    t.chipLabel = Read::nonEmptyText(m[kThreadKeys["chipLabel"]]);
    return t;
}

} // namespace

std::optional<AdminChatThread> thread(Json::Value o)
{
    return threadOf(Read::Fields(o, kThreadKeys));
}

// Converts the object to a Json::Document first, so that both overloads go through threadOf and
// follow the same rules.
std::optional<AdminChatThread> thread(const QJsonObject &o)
{
    const Json::Document doc = Json::Document::of(o);
    return thread(doc.root());
}

namespace {

// Newest first, ties in the server's order: the order of the places, or
// nothing when the server sent that order already (it usually does).
std::optional<QList<qsizetype>> newestFirstOrder(const QList<AdminChatThread> &mapped)
{
    // Pairs each dialog's time with its place, so the sort moves small pairs and not whole
    // records. Times 10, 30, 20 give the places 1, 2, 0.
    QList<std::pair<qint64, qsizetype>> order;
    order.reserve(mapped.size());
    for (qsizetype i = 0; i < mapped.size(); ++i)
        order.append({mapped[i].lastAt.toMSecsSinceEpoch(), i});
    // Compares the times alone. Equal times therefore pass is_sorted as being in order, and
    // stable_sort leaves them as they came.
    const auto newerFirst = [](const auto &a, const auto &b) { return a.first > b.first; };
    if (std::is_sorted(order.begin(), order.end(), newerFirst))
        return std::nullopt;
    std::stable_sort(order.begin(), order.end(), newerFirst);
    QList<qsizetype> places;
    places.reserve(order.size());
    for (const auto &entry : std::as_const(order))
        places.append(entry.second);
    return places;
}

// The dialogs at `at` in `mapped` shared through the pool: the whole list in
// place when every dialog is new (a first load), else the few new ones
// taken out and put back.
void shareFresh(Records::RecordPool &pool, QList<AdminChatThread> &mapped, const QList<qsizetype> &at)
{
    // The places are distinct, so equal sizes mean that every dialog is new.
    if (at.size() == mapped.size()) {
        pool.share(mapped);
        return;
    }
    // The records are moved out, so their places in mapped hold nothing usable until the last loop
    // puts them back. With 100 dialogs and new ones at 0 and 7, two records go through the pool.
    QList<AdminChatThread> fresh;
    fresh.reserve(at.size());
    for (const qsizetype i : at)
        fresh.append(std::move(mapped[i]));
    pool.share(fresh);
    for (qsizetype k = 0; k < at.size(); ++k)
        mapped[at[k]] = std::move(fresh[k]);
}

QList<AdminChatThread> readThreads(QByteArray body, Records::RecordPool *pool)
{
    // An unreadable answer gives an empty list and returns before keepLastDialogs, so the pool
    // still has the previous list for the next read.
    std::optional<Json::Document> doc = Read::answerDocument(std::move(body));
    if (!doc)
        return {};
    const Json::Value items = Read::member(doc->root(), "items");
    // A dialog whose text is the same as in the list read last is taken from
    // there: same text, same record.
    const std::shared_ptr<const Records::ReadDialogs> last = pool ? pool->lastDialogs() : nullptr;
    // Each dialog is made once, in its place in the list. The list is left
    // to grow: past 256 KiB it is a mapping of its own that grows by being
    // remapped (its records are not copied), and the room left at its end
    // is never written, so it is never resident. Reserving from a guess and
    // squeezing the list to its size afterwards wrote every dialog twice
    // more, each time into fresh pages.
    QList<AdminChatThread> mapped;
    // With a pool this runs parallel to mapped: each dialog appended there appends one digest
    // here, and both are reordered together. Without a pool it stays empty.
    QList<Records::TextDigest> digests;
    QList<qsizetype> freshAt; // the dialogs read now (with a pool)
    // Only a list of objects is read (anything else reads as no threads).
    for (Json::Elements e(items); e.next();) {
        // The dialogs before this one are read: a long answer's bytes go as they are.
        doc->letGoBefore(e.value().position());
        // One element that is not an object voids the whole list, including the dialogs already
        // read, and the pool's last list is left alone.
        if (!e.value().isObject())
            return {};
        // The walk over the members also finds where the object ends. That end moves the iterator
        // on and bounds the text that is digested below.
        const Read::Fields m(e.value(), kThreadKeys);
        e.skipTo(m.end());
        const Records::TextDigest digest = pool ? Records::digestOf(e.value().position(), m.end()) : Records::TextDigest();
        if (last) {
            // A hit gives the dialog's place in the last list, and its record is taken without
            // running threadOf. It is not added to freshAt, because it has been through the pool
            // before.
            const auto seen = last->byText.constFind(digest);
            if (seen != last->byText.cend()) {
                mapped.append(last->threads.at(*seen));
                digests.append(digest);
                continue;
            }
        }
        // A dialog without lastAt gets the moment of reading as its time. Reusing its record later
        // would freeze that moment, so it is stored with an empty digest, which is kept out of
        // byText.
        bool timed = false;
        if (auto t = threadOf(m, &timed)) {
            if (pool) {
                // The size before the append is the place this dialog is about to take. A dialog
                // refused by threadOf enters none of the three lists.
                freshAt.append(mapped.size());
                // A dialog without a time of its own is read anew each time.
                digests.append(timed ? digest : Records::TextDigest());
            }
            mapped.append(std::move(*t));
        }
    }
    // Only the dialogs read now go through the pool; the others are its already.
    if (pool)
        shareFresh(*pool, mapped, freshAt);
    // Sorting has to follow shareFresh, since freshAt holds places in the unsorted list.
    if (const auto order = newestFirstOrder(mapped)) {
        QList<AdminChatThread> sorted;
        sorted.reserve(mapped.size());
        QList<Records::TextDigest> sortedDigests;
        sortedDigests.reserve(digests.size());
        for (const qsizetype place : *order) {
            sorted.append(std::move(mapped[place]));
            if (pool)
                sortedDigests.append(digests[place]);
        }
        mapped = std::move(sorted);
        if (pool)
            digests = std::move(sortedDigests);
    }
    if (pool) {
        // Built only now because byText maps a digest to its final place in the sorted list.
        // Copying mapped into it is cheap: QList shares its data until one side changes.
        auto read = std::make_shared<Records::ReadDialogs>();
        read->threads = mapped;
        read->byText.reserve(digests.size());
        for (qsizetype i = 0; i < digests.size(); ++i)
            if (digests[i] != Records::TextDigest())
                read->byText.insert(digests[i], i);
        pool->keepLastDialogs(std::move(read));
    }
    return mapped;
}

} // namespace

QList<AdminChatThread> threads(const QByteArray &body)
{
    return readThreads(body, nullptr);
}

// Takes the bytes by value so that a caller can move them in and the reader can work on them
// without a copy.
QList<AdminChatThread> threads(QByteArray body, Records::RecordPool &pool)
{
    return readThreads(std::move(body), &pool);
}

constexpr Read::MemberKeys<6> kAttachmentKeys{{"durationSec", "fileName", "mimeType", "sizeBytes", "type", "url"}};

std::optional<ThreadAttachment> attachment(const QJsonObject &o)
{
    // The url is the one required member, since an attachment without an address cannot be opened.
    // A missing type becomes "file", and a missing size leaves sizeBytes untouched.
    const Read::Members m(o, kAttachmentKeys);
    const auto url = Read::nonEmptyText(m[kAttachmentKeys["url"]]);
    if (!url)
        return std::nullopt;
    ThreadAttachment a;
    a.type = Read::text(m[kAttachmentKeys["type"]]).value_or(QStringLiteral("file"));
    a.url = Lumera::absoluteURL(*url);
    a.mimeType = Read::text(m[kAttachmentKeys["mimeType"]]);
    a.fileName = Read::text(m[kAttachmentKeys["fileName"]]);
    a.durationSec = Read::jsonNumber(m[kAttachmentKeys["durationSec"]]);
    if (const auto size = Read::jsonNumber(m[kAttachmentKeys["sizeBytes"]]))
        a.sizeBytes = Lumera::truncToInt64(*size);
    return a;
}

constexpr Read::MemberKeys<7> kMessageKeys{{"attachments", "createdAt", "direction", "id", "instanceLabel", "text",
                                            "type"}};

std::optional<ThreadMessage> message(const QJsonObject &o)
{
    const Read::Members m(o, kMessageKeys);
    // Only the id is required. A message without a direction is taken as inbound, and one without
    // a type as text.
    auto id = Read::text(m[kMessageKeys["id"]]);
    if (!id)
        return std::nullopt;
    ThreadMessage msg;
    msg.id = std::move(*id);
    msg.direction = Read::text(m[kMessageKeys["direction"]]).value_or(QStringLiteral("inbound"));
    msg.text = Read::text(m[kMessageKeys["text"]]).value_or(QString());
    msg.messageType = Read::text(m[kMessageKeys["type"]]).value_or(QStringLiteral("text"));
    // A message without a readable time gets the moment of reading, so it will carry a different
    // time on the next read.
    if (auto at = Read::timestamp(m[kMessageKeys["createdAt"]]))
        msg.createdAt = *at;
    else
        msg.createdAt = Lumera::now();
    msg.instanceLabel = Read::text(m[kMessageKeys["instanceLabel"]]);
    // An attachment without a url is left out, but the message itself stays.
    for (const QJsonObject &a : Read::objects(m[kMessageKeys["attachments"]]))
        if (auto att = attachment(a))
            msg.attachments.append(std::move(*att));
    // What the server lists has already reached it, so the status is set to sent without
    // consulting the answer.
    msg.status = ThreadMessage::Status::sent;
    return msg;
}

// Keeps the server's order; unlike the dialog list, nothing is sorted here. Messages without an id
// are skipped.
QList<ThreadMessage> messages(const QByteArray &body)
{
    const QJsonObject root = parseObject(body);
    QList<ThreadMessage> out;
    for (const QJsonObject &item : Read::objects(root, "messages"))
        if (auto m = message(item))
            out.append(std::move(*m));
    return out;
}

QByteArray quotedFileName(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for below
        // 0x20; the cast keeps UTF-8 letters out of that branch.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F) {
            out += '%';
            // Padding keeps the code at two digits: a line feed, 10, gives "a", then "0a", then
            // "0A".
            out += QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace Inbox

// Splits an id of the form ext:channel:contact at its first two colons, so the contact may contain
// more of them: "ext:wa:12:3" gives "whatsapp" and "12:3". An id with fewer colons or another
// prefix gives nullopt.
std::optional<std::pair<QString, QString>> parseThread(const QString &threadId)
{
    const qsizetype first = threadId.indexOf(QLatin1Char(':'));
    if (first < 0)
        return std::nullopt;
    const qsizetype second = threadId.indexOf(QLatin1Char(':'), first + 1);
    if (second < 0)
        return std::nullopt;
    if (QStringView(threadId).left(first) != QLatin1String("ext"))
        return std::nullopt;
    QString channel = threadId.mid(first + 1, second - first - 1);
    // The short channel names are spelled out for the hide and unhide calls; other names pass
    // unchanged.
    if (channel == QLatin1String("wa"))
        channel = QStringLiteral("whatsapp");
    else if (channel == QLatin1String("tg"))
        channel = QStringLiteral("telegram");
    return std::make_pair(channel, threadId.mid(second + 1));
}

// Letter case does not matter, so "JPG" and "jpg" give the same type. An unknown or empty
// extension is sent as plain bytes, application/octet-stream.
QString mimeType(const QString &extension)
{
    const QString ext = extension.toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (ext == QLatin1String("heic"))
        return QStringLiteral("image/heic");
    if (ext == QLatin1String("mp4") || ext == QLatin1String("mov"))
        return QStringLiteral("video/mp4");
    if (ext == QLatin1String("m4a"))
        return QStringLiteral("audio/mp4");
    if (ext == QLatin1String("mp3"))
        return QStringLiteral("audio/mpeg");
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

namespace {

// Gives the worker one function for both cases: with a pool the bytes are moved into the reusing
// reader, with a null pool they are read on their own.
QList<Models::AdminChatThread> pooledThreads(QByteArray body, const std::shared_ptr<Records::RecordPool> &pool)
{
    return pool ? Inbox::threads(std::move(body), *pool) : Inbox::threads(body);
}

} // namespace

QCoro::Task<QList<Models::AdminChatThread>> inbox(QString token, bool showHidden,
                                                  std::shared_ptr<Records::RecordPool> pool)
{
    // The list is asked for in a single request across the channels, with no paging, which is why
    // its mapping is moved off this thread.
    QString path = QStringLiteral("/api/admin/inbox?channel=all&limit=10000");
    if (showHidden)
        path += QStringLiteral("&showHidden=true");
    // Received and read on the network thread; the bytes go on to a worker,
    // which maps them in place.
    Response resp = co_await receive(request(path, token));
    ensureOK(resp);
    // The status is checked before this, so an error answer does not reach the worker. The body is
    // moved away here and resp.body must not be read afterwards; the shared pointer lets the
    // worker hold on to the pool.
    auto mapping = mapOffThread(&pooledThreads, std::move(resp.body), pool);
    co_return co_await mapping;
}

QCoro::Task<QList<Models::ThreadMessage>> messages(QString threadId, QString token)
{
    const Response resp = co_await send(request(threadPath(threadId, "/messages?limit=200"), token));
    ensureOK(resp);
    co_return Inbox::messages(resp.body);
}

QCoro::Task<void> reply(QString threadId, QString text, QString token)
{
    Request r = request(threadPath(threadId, "/reply"), token);
    r.method = "POST";
    r.contentType = "application/json";
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("text"), text}}).toJson(QJsonDocument::Compact);
    const Response resp = co_await send(std::move(r));
    // Any success status ends the call without reading the body. The statuses below have fixed
    // texts that take precedence over whatever message the server sent.
    if (isSuccess(resp.status))
        co_return;
    switch (resp.status) {
    case 403:
        throw ApiError(QStringLiteral("Нет прав отвечать (нужна роль оператора)."));
    case 409:
        throw ApiError(QStringLiteral("Не определён инстанс Telegram — ответь в родном TG."));
    case 429:
        throw ApiError(QStringLiteral("Слишком часто — подожди немного и повтори."));
    case 501:
        throw ApiError(QStringLiteral("Ответ в этом канале пока не поддержан."));
    default:
        break;
    }
    // For other statuses the server's own message is preferred. A 500 with an HTML body has none
    // and gives "Не отправилось (500).".
    throw ApiError(bodyMessage(resp.body).value_or(QStringLiteral("Не отправилось (%1).").arg(resp.status)));
}

QCoro::Task<void> uploadMedia(QString threadId, QString filePath, QString caption, QString token)
{
    Request r = request(threadPath(threadId, "/media"), token);

    // The file is streamed from disk while the request goes out, never read whole.
    auto file = std::make_unique<QFile>(filePath);
    // Opening comes before the request is sent, so an unreadable file throws with the file's own
    // error text and nothing goes out.
    if (!file->open(QIODevice::ReadOnly))
        throw Lumera::Error(file->errorString());
    const QFileInfo info(filePath);

    // A random UUID makes it practically impossible for the boundary to occur inside the file. The
    // same value has to go into the multipart and into the content type set below, or the server
    // could not split the parts.
    const QByteArray boundary = "Boundary-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
    // Released after the reply, which is itself released with deleteLater().
    std::shared_ptr<QHttpMultiPart> multipart(new QHttpMultiPart(QHttpMultiPart::FormDataType),
                                              [](QHttpMultiPart *m) { m->deleteLater(); });
    multipart->setBoundary(boundary);

    QHttpPart filePart;
    filePart.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=\"" + Inbox::quotedFileName(info.fileName()) + '"');
    filePart.setRawHeader("Content-Type", mimeType(info.suffix()).toLatin1());
    // Read once: Qt must not send the upload a second time by itself.
    filePart.setBodyDevice(readOnce(file.get(), multipart.get()));
    // Ownership passes from the unique_ptr to the multipart, so the open file lives as long as the
    // body that reads from it. Until this line an exception would still close and delete it.
    file.release()->setParent(multipart.get());
    multipart->append(filePart);

    // An empty caption is left out altogether instead of being sent as an empty part.
    if (!caption.isEmpty()) {
        QHttpPart captionPart;
        captionPart.setRawHeader("Content-Disposition", "form-data; name=\"caption\"");
        captionPart.setBody(caption.toUtf8());
        multipart->append(captionPart);
    }

    r.method = "POST";
    r.contentType = "multipart/form-data; boundary=" + boundary;
    r.multipart = multipart;
    const Response resp = co_await send(std::move(r));
    if (isSuccess(resp.status))
        co_return;
    throw ApiError(bodyMessage(resp.body).value_or(QStringLiteral("Не отправилось (%1).").arg(resp.status)));
}

QCoro::Task<void> markRead(QString threadId, QString token)
{
    co_await postJSON(threadPath(threadId, "/read"), QJsonObject(), token);
}

QCoro::Task<void> markUnread(QString threadId, QString token)
{
    co_await postJSON(threadPath(threadId, "/unread"), QJsonObject(), token);
}

// Hiding works on ids that parseThread can split. For others it throws, so the person learns that
// nothing was hidden.
QCoro::Task<void> hideThread(QString threadId, QString token)
{
    const auto parsed = parseThread(threadId);
    if (!parsed)
        throw ApiError(QStringLiteral("Этот диалог нельзя скрыть"));
    // The contact goes in as a list of one under the plural name; unhideThread sends a single text
    // under the singular one.
    const QJsonObject body{
        {QStringLiteral("channel"), parsed->first},
        {QStringLiteral("externalContactIds"), QJsonArray{parsed->second}},
        {QStringLiteral("reason"), QStringLiteral("hidden-from-mac")},
    };
    co_await postJSON(QStringLiteral("/api/external-messages/hidden"), body, token);
}

QCoro::Task<void> unhideThread(QString threadId, QString token)
{
    // An id that hideThread would refuse has nothing to undo here, so the call ends quietly
    // without a request.
    const auto parsed = parseThread(threadId);
    if (!parsed)
        co_return;
    const QJsonObject body{
        {QStringLiteral("channel"), parsed->first},
        {QStringLiteral("externalContactId"), parsed->second},
    };
    co_await postJSON(QStringLiteral("/api/external-messages/hidden/unhide"), body, token);
}

} // namespace Api
