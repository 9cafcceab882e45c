// Lesson content blocks: the gallery built as it comes into view (with
// "data:" pictures), lesson text lists, and the audio block against the demo
// school's recording; the video pane's seek bar.
#include "Await.h"
#include "DemoProcess.h"
#include "StubServer.h"
#include "student/BlockViews.h"
#include "student/RemotePicture.h"
#include "student/VideoPane.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

namespace {

void settle(int ms = 50)
{
    spinUntil([] { return false; }, ms);
}

QByteArray jpeg()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

TEST(StudentGallery, FortyPicturesLoadOnlyAsTheirCellsComeIntoView)
{
    StubServer stub;
    stub.makeCurrent();
    StubReply picture;
    picture.body = jpeg();
    picture.contentType = "image/jpeg";
    QStringList images;
    for (int i = 0; i < 40; ++i) {
        const QByteArray path = "/uploads/lessons/p" + QByteArray::number(i) + ".jpg";
        stub.on("GET", path, picture);
        images << stub.baseUrl() + QString::fromLatin1(path);
    }
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto *gallery = new GalleryView(images);
    scroll.setWidget(gallery);
    scroll.resize(780, 400); // four columns, about three rows in view
    scroll.show();
    ASSERT_TRUE(spinUntil([&] { return gallery->builtCount() > 0 && stub.requests().size() >= gallery->builtCount(); }));
    settle();
    const int built = gallery->builtCount();
    EXPECT_LE(built, 16);
    EXPECT_EQ(stub.requests().size(), built) << "only the cells in view load";
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(gallery->cell(i), nullptr) << i;
    EXPECT_EQ(gallery->cell(39), nullptr);
    ASSERT_TRUE(spinUntil([&] { return gallery->cell(0)->hasPicture(); }));

    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    ASSERT_TRUE(spinUntil([&] { return gallery->cell(39) != nullptr; }));
    settle();
    EXPECT_LT(gallery->builtCount(), 40) << "the middle rows were never in view";
    EXPECT_EQ(stub.requests().size(), gallery->builtCount());
    EXPECT_TRUE(spinUntil([&] { return gallery->cell(39)->hasPicture(); }));
}

TEST(StudentGallery, DataPicturesAreShown)
{
    const QString data = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg().toBase64());
    GalleryView gallery({data, QStringLiteral("data:image/png;base64,broken!")});
    gallery.resize(400, 140);
    gallery.show();
    ASSERT_TRUE(spinUntil([&] { return gallery.builtCount() == 2; }));
    EXPECT_TRUE(spinUntil([&] { return gallery.cell(0)->hasPicture(); }));
    settle();
    EXPECT_FALSE(gallery.cell(1)->hasPicture()) << "a broken one keeps its placeholder";
}
