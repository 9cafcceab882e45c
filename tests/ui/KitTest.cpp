// The icon registry and the shared widgets: avatar, chip badge, flow layout.
#include "Await.h"
#include "Fixtures.h"
#include "StubServer.h"
#include "records/ChatThread.h"
#include "ui/Avatar.h"
#include "ui/ChipBadge.h"
#include "ui/FlowLayout.h"
#include "ui/IconRegistry.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "window/NavNames.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QRawFont>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Ui;
using namespace TestSupport;

namespace {
// The icon package's own table of names and codepoints. Only the codepoint test reads it, and that
// test is skipped where the file cannot be opened.
const char *kScss = "/usr/share/fonts-materialdesignicons-webfont/scss/_variables.scss";

// grab() paints the widget even if it was never shown, at its current size, so callers give it the
// size they want first. The conversion gives the pixel checks one known format.
QImage render(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// One matching pixel is enough. Pixels with alpha of 200 or less are passed over, so a faint
// antialiased edge cannot count as the colour.
bool containsColor(const QImage &img, const QColor &c, int tolerance = 6)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p.alpha() > 200 && std::abs(p.red() - c.red()) <= tolerance
                && std::abs(p.green() - c.green()) <= tolerance && std::abs(p.blue() - c.blue()) <= tolerance)
                return true;
        }
    return false;
}
} // namespace

// A section added with an icon the registry lacks fails here, as the loop runs over allSections.
// The listed symbols are checked by name, and an unknown one must give no entry and an empty
// glyph.
TEST(Icons, EverySectionSymbolIsKnown)
{
    for (Window::Section s : Window::allSections)
        EXPECT_TRUE(Icons::entry(Window::sectionIcon(s)).has_value()) << Window::sectionIcon(s).toStdString();
    for (const char *symbol : {"magnifyingglass", "xmark.circle.fill", "arrow.clockwise", "arrow.triangle.2.circlepath",
                               "chevron.left.2", "chevron.right.2", "rectangle.portrait.and.arrow.right",
                               "exclamationmark.triangle.fill", "slider.horizontal.3", "checkmark.circle.fill",
                               "minus.circle", "arrow.left.and.right"})
        EXPECT_TRUE(Icons::entry(QString::fromLatin1(symbol)).has_value()) << symbol;
    EXPECT_FALSE(Icons::entry(QStringLiteral("no.such.symbol")).has_value());
    EXPECT_TRUE(Icons::glyph(QStringLiteral("no.such.symbol")).isEmpty());
}

TEST(Icons, CodepointsMatchTheInstalledFont)
{
    QFile scss(QString::fromLatin1(kScss));
    if (!scss.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "icon font package not installed";
    const QString text = QString::fromUtf8(scss.readAll());
    ASSERT_TRUE(Icons::available());
    QRawFont raw = QRawFont::fromFont(Icons::font(24));
    for (const QString &symbol : Icons::knownSymbols()) {
        // Dereferenced unchecked: every symbol from knownSymbols() is expected to have an entry.
        const Icons::Entry e = *Icons::entry(symbol);
        // Matches a line of the form "name": HEX, and captures the hex digits. The quotes on both
        // sides keep a name from matching inside a longer one that contains it.
        const QRegularExpression re(QStringLiteral("\"%1\": ([0-9A-F]+),").arg(QString::fromLatin1(e.mdiName)));
        const auto m = re.match(text);
        ASSERT_TRUE(m.hasMatch()) << e.mdiName;
        EXPECT_EQ(m.captured(1).toUInt(nullptr, 16), uint(e.codepoint)) << symbol.toStdString();
        // QChar holds a single UTF-16 unit, so this check suits codepoints up to FFFF. It catches
        // a codepoint that the table lists but the loaded font has no glyph for.
        EXPECT_TRUE(raw.supportsCharacter(QChar(char16_t(e.codepoint)))) << symbol.toStdString();
    }
}

// An unknown symbol has an empty glyph, yet its pixmap must not come out blank. Ink is counted as
// pixels more than half opaque, and over 10 of them are needed, so a few stray pixels do not pass.
TEST(Icons, PaintsSomethingForKnownAndUnknownSymbols)
{
    for (const QString &symbol : {QStringLiteral("creditcard"), QStringLiteral("no.such.symbol")}) {
        const QImage img = Icons::pixmap(symbol, Qt::black, 24).toImage();
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ink += qAlpha(img.pixel(x, y)) > 128;
        EXPECT_GT(ink, 10) << symbol.toStdString();
    }
}

TEST(ChipBadgeTest, ColoursFromThePaletteWithItsFallback)
{
    EXPECT_EQ(ChipBadge::colorFor(QStringLiteral("w1")), QColor::fromRgb(0x25, 0xD3, 0x66));
    EXPECT_EQ(ChipBadge::colorFor(QStringLiteral("ms")), Style::brand());
    EXPECT_EQ(ChipBadge::colorFor(QStringLiteral("zz")), QColor::fromRgb(0xB8, 0x0B, 0xA8));
    ChipBadge unknown(QStringLiteral("zz"));
    // The badge is in no layout, so it has to be given its preferred size before it is rendered.
    unknown.resize(unknown.sizeHint());
    // The tolerance of 40 lets a shade near the fallback colour pass; the exact value is checked
    // through colorFor() above.
    EXPECT_TRUE(containsColor(render(unknown), QColor::fromRgb(0xB8, 0x0B, 0xA8), 40));
    // The width follows the text: four letters need more room than two characters.
    ChipBadge wide(QStringLiteral("live"));
    EXPECT_GT(wide.sizeHint().width(), ChipBadge(QStringLiteral("w1")).sizeHint().width());
}

class AvatarTest : public ::testing::Test {
protected:
    // Makes the stub the current service before a test builds its avatar, so that an address such
    // as /media/a.png is asked of the stub, which records the request.
    void SetUp() override { stub.makeCurrent(); }
    StubServer stub;
};

TEST_F(AvatarTest, WithoutAddressDrawsInitialsAtOnce)
{
    Avatar avatar(QStringLiteral("Анна Петрова"), Models::AdminChatChannel::wa, 44);
    EXPECT_EQ(avatar.size(), QSize(44, 44));
    avatar.show();
    EXPECT_FALSE(avatar.hasPicture());
    const QImage img = render(avatar);
    EXPECT_TRUE(containsColor(img, QColor(Qt::white), 10)); // the initials
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);                   // clipped to a circle
    // With no address, showing and drawing the avatar must not send anything to the service.
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(AvatarTest, FailedPictureKeepsInitials)
{
    stub.on("GET", "/media/missing.png", StubReply::json("{}", 404));
    Avatar avatar(QStringLiteral("Анна"), Models::AdminChatChannel::tg, 40, QStringLiteral("/media/missing.png"));
    bool failed = false;
    // Connected before show(), so that the signal cannot be missed. spinUntil() then waits for the
    // flag that the handler sets.
    QObject::connect(&avatar, &Avatar::pictureFailed, [&] { failed = true; });
    avatar.show();
    ASSERT_TRUE(spinUntil([&] { return failed; }));
    EXPECT_FALSE(avatar.hasPicture());
    // Shows that the failure came from the stub's 404 for this path, and not from an address
    // turned down before it was asked for.
    EXPECT_EQ(stub.last().path, "/media/missing.png");
}

TEST_F(AvatarTest, LoadedPictureReplacesInitials)
{
    StubReply reply;
    reply.body = redPng();
    reply.contentType = "image/png";
    stub.on("GET", "/media/a.png", reply);
    Avatar avatar(QStringLiteral("Анна"), Models::AdminChatChannel::app, 40, QStringLiteral("/media/a.png"));
    bool loaded = false;
    QObject::connect(&avatar, &Avatar::pictureLoaded, [&] { loaded = true; });
    avatar.show();
    ASSERT_TRUE(spinUntil([&] { return loaded; }));
    EXPECT_TRUE(avatar.hasPicture());
    const QImage img = render(avatar);
    // The centre of the 40-pixel avatar must be pure red, the colour of the loaded picture.
    EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::red));
}

// Avatars drawn in a list: each person and channel keeps a look of its own,
// and drawing one again gives the same pixels.
TEST(AvatarLooks, EachPersonAndChannelDrawnAsItself)
{
    // Draws a 44-wide avatar with a margin of 2 on each side. The ratio changes only the pixel
    // count: at 2 the image is 96×96 while the painting still uses 48×48 coordinates, so it must
    // be set before the painter starts.
    const auto draw = [](const QString &name, Models::AdminChatChannel channel, qreal ratio = 1) {
        QImage img(QSize(48, 48) * ratio, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::transparent);
        QPainter p(&img);
        Avatar::paint(p, QRectF(2, 2, 44, 44), name, channel, QPixmap());
        return img;
    };
    const QImage anna = draw(QStringLiteral("Анна Петрова"), Models::AdminChatChannel::wa);
    EXPECT_TRUE(containsColor(anna, QColor(Qt::white), 10)); // the initials
    // Pixel (3, 3) is inside the avatar's square, which starts at 2, but about 29 from its centre
    // (24, 24), beyond the circle's radius of 22.
    EXPECT_EQ(qAlpha(anna.pixel(3, 3)), 0);                   // clipped to a circle
    EXPECT_EQ(draw(QStringLiteral("Анна Петрова"), Models::AdminChatChannel::wa), anna);
    EXPECT_NE(draw(QStringLiteral("Борис Иванов"), Models::AdminChatChannel::wa), anna);
    EXPECT_NE(draw(QStringLiteral("Анна Петрова"), Models::AdminChatChannel::tg), anna);
    // A sharper screen gets its own look, not the one drawn for the first screen.
    QPixmapCache::clear();
    // The order matters. `sharp` is drawn with the cache empty, so it is a true drawing at ratio
    // 2. The cache is then emptied again and filled at ratio 1 first; if a kept look were reused
    // without regard to the ratio, the last drawing would be a scaled-up copy and differ from
    // `sharp`.
    const QImage sharp = draw(QStringLiteral("Анна Петрова"), Models::AdminChatChannel::wa, 2);
    QPixmapCache::clear();
    draw(QStringLiteral("Анна Петрова"), Models::AdminChatChannel::wa);
    EXPECT_EQ(draw(QStringLiteral("Анна Петрова"), Models::AdminChatChannel::wa, 2), sharp);
}

TEST(FlowLayoutTest, WrapsOntoNewLines)
{
    QWidget host;
    auto *flow = new FlowLayout(&host, 6, 6);
    QList<ChipBadge *> chips;
    for (int i = 0; i < 6; ++i) {
        // The host owns the chips and deletes them when it goes out of scope. Their labels differ
        // only in the digit, so the first chip's width stands for all of them.
        chips << new ChipBadge(QStringLiteral("chip-%1").arg(i), &host);
        flow->addWidget(chips.last());
    }
    const int chipW = chips.first()->sizeHint().width();
    // Room for three chips, two gaps and one spare pixel. With chips 50 wide that is 163, while a
    // fourth would need 218 and has to wrap.
    host.resize(chipW * 3 + 6 * 2 + 1, 200);
    // The host is never shown, so the layout is run by hand; otherwise the chips would keep their
    // initial positions.
    flow->setGeometry(host.rect());
    EXPECT_EQ(chips[0]->y(), chips[2]->y());
    EXPECT_GT(chips[3]->y(), chips[2]->y());
    EXPECT_EQ(chips[3]->x(), 0);
    // At a width where all six fit on one line, the height is that of a single chip, with no
    // margin or line gap added.
    EXPECT_EQ(flow->heightForWidth(10000), chips.first()->sizeHint().height());
}
