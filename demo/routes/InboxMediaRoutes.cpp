// The files the inbox's dialogs point at (avatars, pictures, files, voice
// messages), served with cache headers and one of them missing, and the
// switch that makes the next replies or uploads fail with a chosen status so
// the client's error paths run end to end.
#include "Routes.h"
#include "SampleInbox.h"
#include "SampleSchool.h"

#include <algorithm>

namespace Demo {

namespace {

const QList<Httpd::Header> kCached{{"Cache-Control", "public, max-age=86400"}, {"X-Content-Type-Options", "nosniff"}};

void avatar(Call &c)
{
    c.resp->send(200, avatarPng(c.params.value(0)), kCached, "image/png");
}

void chatPicture(Call &c)
{
    c.resp->send(200, chatJpeg(c.params.value(0)), kCached, "image/jpeg");
}

void voice(Call &c)
{
    sendMedia(c, voiceWav(c.params.value(0)), "audio/wav", kCached);
}

void file(Call &c)
{
    if (c.params.value(0) == QLatin1String("missing.pdf"))
        return c.error(404, QStringLiteral("Файл не найден"));
    c.resp->send(200, filePdf(c.params.value(0)), kCached, "application/pdf");
}

// {"status": 403 | 409 | 429 | ..., "count": n}: the next n replies or uploads fail so.
void failNext(Call &c)
{
    const QJsonObject b = c.body();
    const int status = b.value("status").toInt();
    if (status < 400 || status > 599)
        return c.error(400, QStringLiteral("Укажите статус ошибки 400–599"));
    SampleSchool &s = c.school.sample();
    s.failStatus = status;
    s.failCount = std::clamp(b.value("count").toInt(1), 0, 100);
    c.json(QJsonObject{{"ok", true}});
}

} // namespace

void addInboxMediaRoutes(Router &router)
{
    router.open("GET", QStringLiteral("/uploads/avatars/:name"), avatar);
    router.open("GET", QStringLiteral("/uploads/chat/:name"), chatPicture);
    router.open("GET", QStringLiteral("/uploads/voice/:name"), voice);
    router.open("GET", QStringLiteral("/uploads/files/:name"), file);
    router.staff("POST", QStringLiteral("/api/demo/inbox/fail-next"), failNext);
}

} // namespace Demo
