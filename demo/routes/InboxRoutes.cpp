// The staff inbox: dialogs, messages, replies, media, read state, hiding.
#include "Routes.h"
#include "SampleSchool.h"

#include <QUuid>
#include <algorithm>
#include <optional>

namespace Demo {

namespace {

// 52,428,800 bytes. sendMedia() compares the file part alone with it, not the whole form, and a
// file of exactly this size still passes.
constexpr qsizetype kMaxUploadBytes = 50LL * 1024 * 1024;

// Reads a whole number from the query and forces it into lo to hi. A missing or unreadable value
// gives the fallback, while a number out of range gives the nearest bound: for 50, 1, 500 the text
// "abc" becomes 50, "0" becomes 1 and "9999" becomes 500.
int intParam(const Call &c, const QString &name, int fallback, int lo, int hi)
{
    bool ok = false;
    const int v = c.query(name).toInt(&ok);
    return std::clamp(ok ? v : fallback, lo, hi);
}

// Adds type as a copy of messageType to the message being sent out. The stored message isn't
// changed, and messageType stays in the answer too.
QJsonObject apiMessage(const QJsonObject &m)
{
    QJsonObject out = m;
    out.insert("type", m.value("messageType"));
    return out;
}

// Appends an outgoing message and brings the dialog's row in line with it. listDialogs() reads
// only the row, so a message appended without this step would leave the old snippet and position
// in the list. Sending also counts as having read the dialog, so unread and agingHours go to 0.
void touch(SampleThread &t, const QJsonObject &message)
{
    t.messages.append(message);
    QString snippet = message.value("text").toString();
    // A file sent without a caption has no text, so the name of its first attachment stands in for
    // it in the list.
    if (snippet.isEmpty() && !message.value("attachments").toArray().isEmpty())
        snippet = QStringLiteral("📎 ") + message.value("attachments").toArray().at(0).toObject().value("fileName").toString();
    t.row["lastSnippet"] = snippet;
    t.row["lastAt"] = message.value("createdAt");
    t.row["unread"] = 0;
    t.row["agingHours"] = 0;
}

// One part of a multipart/form-data body.
struct FormPart {
    QByteArray name;
    // Unset when the header has no filename, which is how a plain text field differs from a file.
    // A filename that is present but empty is set to an empty value.
    std::optional<QByteArray> fileName;
    QByteArray contentType;
    QByteArray body;
};

// A quoted or bare parameter of a header value ("name", "filename").
std::optional<QByteArray> headerParam(const QByteArray &value, const QByteArray &param)
{
    qsizetype pos = 0;
    while ((pos = value.indexOf(param + '=', pos)) >= 0) {
        // The parameter must begin the value or follow a space or semicolon. Otherwise a search
        // for "name" in form-data; filename="a.jpg"; name="file" would stop inside "filename" and
        // return a.jpg instead of file.
        const bool atStart = pos == 0 || value.at(pos - 1) == ' ' || value.at(pos - 1) == ';';
        pos += param.size() + 1;
        if (!atStart)
            continue;
        if (pos < value.size() && value.at(pos) == '"') {
            QByteArray out;
            for (qsizetype i = pos + 1; i < value.size(); ++i) {
                const char ch = value.at(i);
                // A backslash makes the next character literal, so a quote inside a file name
                // doesn't end the value: "a\"b" is read as a"b.
                if (ch == '\\' && i + 1 < value.size()) {
                    out += value.at(++i);
                } else if (ch == '"') {
                    return out;
                } else {
                    out += ch;
                }
            }
            return std::nullopt; // unterminated
        }
        // A bare value runs to the next semicolon or to the end; mid() with length -1 takes the
        // rest.
        const qsizetype end = value.indexOf(';', pos);
        return value.mid(pos, end < 0 ? -1 : end - pos).trimmed();
    }
    return std::nullopt;
}

// Reads a whole multipart/form-data body or nothing. The list is returned only once the closing
// delimiter is reached; a wrong content type, a missing boundary or a part that is cut short gives
// nullopt, so the caller can't act on half a form. Bytes before the first delimiter are skipped.
std::optional<QList<FormPart>> parseForm(const QByteArray &contentType, const QByteArray &body)
{
    if (!contentType.toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const auto boundary = headerParam(contentType, "boundary");
    if (!boundary || boundary->isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    QList<FormPart> parts;
    for (;;) {
        pos += delimiter.size();
        // This is the only way out with a result: the delimiter followed by two dashes closes the
        // form.
        if (body.mid(pos, 2) == "--")
            return parts;
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            return std::nullopt;
        // The CR LF before a delimiter is part of the delimiter, not of the content, so it is
        // searched for together with it. Starting after the blank line keeps next at headEnd + 4
        // or later, and the length of an empty part comes out as 0.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            return std::nullopt;
        FormPart part;
        // Splitting at the line feed leaves a carriage return at the end of each line; trimmed()
        // removes it from the value. Lines without a colon are passed over.
        for (const QByteArray &line : body.mid(pos, headEnd - pos).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = headerParam(value, "name").value_or(QByteArray());
                part.fileName = headerParam(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.body = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Moves past the CR LF to the delimiter itself, where the loop starts again.
        pos = next + 2;
    }
}

// Sorts by the prefix in lower case, which holds because sendMedia() passes the result of
// safeMediaType(). Anything else, PDF included, is a plain file.
QString attachmentType(const QString &mime)
{
    if (mime.startsWith(QLatin1String("image/")))
        return QStringLiteral("image");
    if (mime.startsWith(QLatin1String("audio/")))
        return QStringLiteral("audio");
    if (mime.startsWith(QLatin1String("video/")))
        return QStringLiteral("video");
    return QStringLiteral("file");
}

// A media type we are willing to send back: "type/subtype" of token characters.
QByteArray safeMediaType(const QString &mime)
{
    static const QByteArray allowed = "abcdefghijklmnopqrstuvwxyz0123456789!#$&^_.+-";
    const QByteArray m = mime.toLatin1().toLower();
    const qsizetype slash = m.indexOf('/');
    const bool ok = slash > 0 && slash < m.size() - 1 && m.count('/') == 1
        && std::all_of(m.begin(), m.end(), [](char ch) { return ch == '/' || allowed.contains(ch); });
    return ok ? m : QByteArray("application/octet-stream");
}

// The dialogs of an outside messenger that a hide request names.
QStringList threadIdsFor(const QString &channel, const QString &contact)
{
    // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the channel
    // or contact isn't replaced in turn.
    QStringList ids{QStringLiteral("ext:%1:%2").arg(channel, contact)};
    // Dialogs of these two channels may also be stored under a short prefix, so contact 79 on
    // whatsapp is looked up as both ext:whatsapp:79 and ext:wa:79.
    if (channel == QLatin1String("whatsapp"))
        ids << QStringLiteral("ext:wa:%1").arg(contact);
    else if (channel == QLatin1String("telegram"))
        ids << QStringLiteral("ext:tg:%1").arg(contact);
    return ids;
}

// Sets the flag on each dialog that exists under the possible ids and returns how many were found.
// A dialog that already had this state is counted too, and an unknown contact gives 0.
int setHidden(SampleSchool &s, const QString &channel, const QString &contact, bool hidden)
{
    int changed = 0;
    for (const QString &id : threadIdsFor(channel, contact)) {
        if (SampleThread *t = s.thread(id)) {
            t->hidden = hidden;
            ++changed;
        }
    }
    return changed;
}

// ---- handlers

void listDialogs(Call &c)
{
    SampleSchool &s = c.school.sample();
    const QString channel = c.query(QStringLiteral("channel"));
    const int limit = intParam(c, QStringLiteral("limit"), 100, 1, 10000);
    const bool showHidden = c.query(QStringLiteral("showHidden")) == QLatin1String("true");
    QList<const SampleThread *> rows;
    for (const SampleThread &t : std::as_const(s.threads)) {
        if (t.hidden && !showHidden)
            continue;
        if (!channel.isEmpty() && channel != QLatin1String("all") && t.row.value("channel").toString() != channel)
            continue;
        rows.append(&t);
    }
    // Newest first. The stamps are compared as text, so they need one common format and time zone;
    // a row without lastAt sorts last. The stable sort keeps dialogs with equal stamps in stored
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const SampleThread *a, const SampleThread *b) {
        return a->row.value("lastAt").toString() > b->row.value("lastAt").toString();
    });
    QJsonArray items;
    for (qsizetype i = 0; i < rows.size() && i < limit; ++i) {
        // A copy, so the hidden mark goes into the answer and not into the stored row.
        QJsonObject row = rows[i]->row;
        if (rows[i]->hidden)
            row.insert("hidden", true);
        items.append(row);
    }
    // The total counts the rows that passed the filters before the limit is applied, so the client
    // can tell that there are more.
    c.json(QJsonObject{{"items", items}, {"total", rows.size()}});
}

void dialogMessages(Call &c)
{
    const SampleThread *t = c.school.sample().thread(c.params.value(0));
    if (!t)
        return c.error(404, QStringLiteral("Диалог не найден"));
    const int limit = intParam(c, QStringLiteral("limit"), 50, 1, 500);
    QJsonArray messages;
    // Starts at the last limit messages and keeps them oldest first: with 120 stored and a limit
    // of 50 it sends 70 to 119. The max() covers dialogs shorter than the limit.
    for (qsizetype i = std::max<qsizetype>(0, t->messages.size() - limit); i < t->messages.size(); ++i)
        messages.append(apiMessage(t->messages.at(i).toObject()));
    c.json(QJsonObject{{"messages", messages}, {"threadId", t->row.value("id")}});
}

// Sends a text into a dialog. The checks run in a fixed order: an unknown dialog is a 404 before
// takeInboxFailure() is asked, and a failure ordered through the demo switch comes before the text
// and channel are looked at.
void reply(Call &c)
{
    SampleSchool &s = c.school.sample();
    SampleThread *t = s.thread(c.params.value(0));
    if (!t)
        return c.error(404, QStringLiteral("Диалог не найден"));
    if (const int failure = s.takeInboxFailure())
        return c.error(failure, QStringLiteral("Отказ по просьбе демо"));
    const QString text = c.body().value("text").toString();
    if (text.trimmed().isEmpty())
        return c.error(400, QStringLiteral("Пустое сообщение"));
    const QString channel = t->row.value("channel").toString();
    if (channel == QLatin1String("instagram"))
        return c.error(501, QStringLiteral("Ответ в Instagram пока не поддержан"));
    if (channel == QLatin1String("tg") && t->row.value("lastInstanceLabel").toString().isEmpty())
        return c.error(409, QStringLiteral("Не определён инстанс Telegram"));
    const QJsonObject message = s.outbound(text, QDateTime::currentDateTimeUtc());
    // The message goes into the dialog before the event is published, so a client that reloads on
    // the event finds it there.
    touch(*t, message);
    publishInboxEvent(c.params.value(0), QStringLiteral("reply"));
    c.json(QJsonObject{{"ok", true}, {"message", apiMessage(message)}});
}

// Sends one file with an optional caption. The bytes go into uploads under a new key, and the
// message carries only the address that upload() answers. As in reply(), an unknown dialog and an
// ordered failure are dealt with before the body is read.
void sendMedia(Call &c)
{
    SampleSchool &s = c.school.sample();
    SampleThread *t = s.thread(c.params.value(0));
    if (!t)
        return c.error(404, QStringLiteral("Диалог не найден"));
    if (const int failure = s.takeInboxFailure())
        return c.error(failure, QStringLiteral("Отказ по просьбе демо"));
    const auto parts = parseForm(c.req.header("content-type"), c.req.body);
    if (!parts)
        return c.error(400, QStringLiteral("Ожидается multipart/form-data"));
    const FormPart *file = nullptr;
    QString caption;
    for (const FormPart &p : *parts) {
        // A part called "file" counts only if it has a filename. If several do, the last one is
        // used. The pointer leads into parts, which lives until the handler returns.
        if (p.name == "file" && p.fileName)
            file = &p;
        else if (p.name == "caption")
            caption = QString::fromUtf8(p.body);
    }
    if (!file)
        return c.error(400, QStringLiteral("Файл не получен"));
    if (file->body.size() > kMaxUploadBytes)
        return c.error(413, QStringLiteral("Файл слишком большой (до 50 МБ)"));
    // Files are fetched without a token, so their address must not be guessable.
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    const QString mime = QString::fromLatin1(safeMediaType(QString::fromLatin1(file->contentType)));
    const QString fileName = QString::fromUtf8(*file->fileName);
    s.uploads.insert(key, SampleUpload{file->body, mime, fileName});
    const QString type = attachmentType(mime);
    const QJsonArray attachments{QJsonObject{{"type", type},
                                             {"url", QStringLiteral("/uploads/inbox/") + key},
                                             {"mimeType", mime},
                                             {"fileName", fileName},
                                             {"sizeBytes", file->body.size()}}};
    QJsonObject message = s.outbound(caption, QDateTime::currentDateTimeUtc(), attachments);
    // Must come before touch(), which stores a copy of the message; setting the type later would
    // not reach the dialog.
    message.insert("messageType", type);
    touch(*t, message);
    publishInboxEvent(c.params.value(0), QStringLiteral("media"));
    c.json(QJsonObject{{"ok", true}, {"message", apiMessage(message)}});
}

// Files sent from the inbox, fetched like any attachment (no token).
void upload(Call &c)
{
    const auto it = c.school.sample().uploads.constFind(c.params.value(0));
    if (it == c.school.sample().uploads.constEnd())
        return c.error(404, QStringLiteral("Файл не найден"));
    c.resp->send(200, it->bytes, {{"X-Content-Type-Options", "nosniff"}}, safeMediaType(it->mimeType));
}

void setRead(Call &c, bool read)
{
    SampleThread *t = c.school.sample().thread(c.params.value(0));
    if (!t)
        return c.error(404, QStringLiteral("Диалог не найден"));
    // Marking as unread keeps an existing count and otherwise sets 1, so 5 stays 5 and 0 becomes
    // 1.
    t->row["unread"] = read ? 0 : std::max(1, t->row.value("unread").toInt());
    publishInboxEvent(c.params.value(0), read ? QStringLiteral("read") : QStringLiteral("unread"));
    c.json(QJsonObject{{"ok", true}, {"unread", t->row.value("unread")}});
}

void markRead(Call &c)
{
    setRead(c, true);
}

void markUnread(Call &c)
{
    setRead(c, false);
}

void hideContact(Call &c)
{
    const QJsonObject b = c.body();
    const QString channel = b.value("channel").toString();
    const QJsonArray contacts = b.value("externalContactIds").toArray();
    // all_of() is true for an empty list, which is why the check below also asks for
    // contacts.isEmpty().
    const bool allTexts = std::all_of(contacts.begin(), contacts.end(), [](const QJsonValue &v) {
        return v.isString() && !v.toString().isEmpty();
    });
    if (channel.isEmpty() || contacts.isEmpty() || !allTexts)
        return c.error(400, QStringLiteral("Укажите канал и контакты"));
    int hidden = 0;
    for (const QJsonValue &contact : contacts)
        hidden += setHidden(c.school.sample(), channel, contact.toString(), true);
    // The thread id is empty because one request can hide several dialogs; the event names none of
    // them.
    publishInboxEvent(QString(), QStringLiteral("hidden"));
    c.json(QJsonObject{{"ok", true}, {"hidden", hidden}});
}

// Takes a single contact, where hideContact() takes a list. It looks up the same ids through
// setHidden(), so it also finds dialogs hidden under the short prefix.
void unhideContact(Call &c)
{
    const QJsonObject b = c.body();
    const QString channel = b.value("channel").toString();
    const QString contact = b.value("externalContactId").toString();
    if (channel.isEmpty() || contact.isEmpty())
        return c.error(400, QStringLiteral("Укажите канал и контакт"));
    publishInboxEvent(QString(), QStringLiteral("unhidden"));
    c.json(QJsonObject{{"ok", true}, {"unhidden", setHidden(c.school.sample(), channel, contact, false)}});
}

} // namespace

// In the inbox paths the first placeholder is the dialog's id or the upload's key, and the
// handlers read it as c.params.value(0). The hide and unhide requests name their contacts in the
// body instead.
void addInboxRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/admin/inbox"), listDialogs);
    router.staff("GET", QStringLiteral("/api/admin/inbox/:id/messages"), dialogMessages);
    router.staff("POST", QStringLiteral("/api/admin/inbox/:id/reply"), reply);
    router.staff("POST", QStringLiteral("/api/admin/inbox/:id/media"), sendMedia);
    router.open("GET", QStringLiteral("/uploads/inbox/:key"), upload);
    router.staff("POST", QStringLiteral("/api/admin/inbox/:id/read"), markRead);
    router.staff("POST", QStringLiteral("/api/admin/inbox/:id/unread"), markUnread);
    router.staff("POST", QStringLiteral("/api/external-messages/hidden"), hideContact);
    router.staff("POST", QStringLiteral("/api/external-messages/hidden/unhide"), unhideContact);
}

} // namespace Demo
