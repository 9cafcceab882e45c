// The avatar loads its picture only from the service or a web address, and
// never more than the image cap.
#include "Await.h"
#include "Fixtures.h"
#include "StubServer.h"
#include "api/MediaFetch.h"
#include "ui/Avatar.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using namespace TestSupport;
using Ui::Avatar;

namespace {

class AvatarAddress : public ::testing::Test {
protected:
    void SetUp() override { stub.makeCurrent(); }

    // Shows an avatar for `address`; true when the picture loaded.
    bool loads(const QString &address)
    {
        Avatar avatar(QStringLiteral("Анна"), Models::AdminChatChannel::tg, 40, address);
        bool loaded = false, failed = false;
        QObject::connect(&avatar, &Avatar::pictureLoaded, [&] { loaded = true; });
        QObject::connect(&avatar, &Avatar::pictureFailed, [&] { failed = true; });
        avatar.show();
        EXPECT_TRUE(spinUntil([&] { return loaded || failed; })) << address.toStdString();
        EXPECT_EQ(avatar.hasPicture(), loaded);
        return loaded;
    }
    StubServer stub;
};

} // namespace

TEST_F(AvatarAddress, OnlyTheServiceOrTheWeb)
{
    StubReply png;
    png.body = redPng();
    png.contentType = "image/png";
    stub.on("GET", "/media/a.png", png);

    // A real picture on the local disk: the address must not reach it.
    QTemporaryFile local(QDir::tempPath() + QStringLiteral("/avatarXXXXXX.png"));
    ASSERT_TRUE(local.open());
    local.write(redPng());
    local.flush();
    const QString base64 = QString::fromLatin1(redPng().toBase64());

    struct Case { QString address; bool loads; };
    const QList<Case> cases = {
        {QStringLiteral("/media/a.png"), true},
        {stub.baseUrl() + QStringLiteral("/media/a.png"), true},
        {QUrl::fromLocalFile(local.fileName()).toString(), false},
        {QStringLiteral("data:image/png;base64,") + base64, false},
        {QStringLiteral("ftp://127.0.0.1/media/a.png"), false},
        {QStringLiteral("//evil/x"), false},
        {QStringLiteral("@evil/x"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.left(60).toStdString());
        stub.clear();
        EXPECT_EQ(loads(c.address), c.loads);
        if (!c.loads) {
            EXPECT_TRUE(stub.requests().isEmpty());
        }
    }
}

TEST_F(AvatarAddress, APictureOverTheCapIsRefused)
{
    StubReply huge;
    huge.body = redPng() + QByteArray(Api::kMaxImageBytes, '\0');
    huge.contentType = "image/png";
    stub.on("GET", "/media/huge.png", huge);
    EXPECT_FALSE(loads(QStringLiteral("/media/huge.png")));

    // The same without a length: an endless body is cut at the cap.
    stub.onRaw("GET", "/media/endless.png", [](const Httpd::Request &, Httpd::Responder *r) {
        r->beginStream(200, {}, "image/png");
        r->writeChunk(redPng());
        for (int i = 0; i < 12; ++i)
            r->writeChunk(QByteArray(1024 * 1024, '\0'));
    });
    EXPECT_FALSE(loads(QStringLiteral("/media/endless.png")));
}
