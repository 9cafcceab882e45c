// The drawn flags: their size, the stripes of a few codes and the fallback.
#include "ui/FlagView.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using Ui::FlagView;

namespace {

// The flag drawn 4× larger than needed so that sampled points lie well inside
// a stripe, on a transparent image.
QImage drawn(const QString &code, qreal height = 40)
{
    // The size comes from flagSize(), rounded up so that a fractional width loses no column:
    // height 40 gives a 60×40 image.
    const QSizeF s = FlagView::flagSize(height);
    QImage img(qCeil(s.width()), qCeil(s.height()), QImage::Format_ARGB32);
    // A new QImage holds whatever was in memory, so without this fill the alpha checks and the
    // whole-image comparisons would be meaningless.
    img.fill(Qt::transparent);
    QPainter p(&img);
    FlagView::paint(p, QPointF(0, 0), code, height);
    p.end();
    return img;
}

// Compares each 8-bit channel on its own and leaves alpha out. With tolerance 4, an expected green
// of 0.22 (56 of 255) accepts 52 to 60.
bool near(const QColor &a, const QColor &b, int tolerance = 4)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// `fx` and `fy` are fractions of the image and must stay below 1, as 1 would land just past the
// last pixel. On a 60×40 image (0.5, 0.25) reads pixel (30, 10).
QColor at(const QImage &img, double fx, double fy)
{
    return img.pixelColor(int(fx * img.width()), int(fy * img.height()));
}

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

} // namespace

// The width is one and a half times the height (22 gives 33), and a changed height must reach
// sizeHint() at once. The corner radius and the outline are fixed numbers that do not scale with
// the flag.
TEST(FlagView, SizeFollowsTheHeight)
{
    FlagView flag(QStringLiteral("ru"), 10);
    EXPECT_EQ(flag.sizeHint(), QSize(15, 10));
    EXPECT_EQ(FlagView::flagSize(22), QSizeF(33, 22));
    flag.setFlagHeight(20);
    EXPECT_EQ(flag.sizeHint(), QSize(30, 20));
    EXPECT_EQ(FlagView::cornerRadius, 2.5);
    EXPECT_EQ(FlagView::outlineWidth, 0.5);
}

TEST(FlagView, Drawings)
{
    struct Sample {
        double fx, fy;
        QColor color;
    };
    struct Row {
        const char *code;
        std::vector<Sample> samples;
    };
    // The points keep away from the edges between colours, where antialiasing would blend them.
    // For "ru" they read rows 6, 20 and 34 of 40, one in each horizontal stripe.
    const std::vector<Row> rows{
        {"ru", {{0.5, 0.15, Qt::white}, {0.5, 0.5, rgb(0, 0.22, 0.65)}, {0.5, 0.85, rgb(0.83, 0.11, 0.2)}}},
        {"ua", {{0.5, 0.25, rgb(0, 0.35, 0.73)}, {0.5, 0.75, rgb(1, 0.84, 0)}}},
        {"fr", {{0.15, 0.5, rgb(0, 0.14, 0.58)}, {0.5, 0.5, Qt::white}, {0.85, 0.5, rgb(0.93, 0.16, 0.22)}}},
        {"kz", {{0.1, 0.5, rgb(0, 0.69, 0.79)}, {0.5, 0.5, rgb(1, 0.88, 0.2)}}},
        {"by", {{0.05, 0.5, Qt::white}, {0.5, 0.3, rgb(0.81, 0.12, 0.2)}, {0.5, 0.9, rgb(0, 0.56, 0.24)}}},
        {"us", {{0.1, 0.2, rgb(0.23, 0.23, 0.43)}, {0.8, 0.07, rgb(0.7, 0.13, 0.2)}, {0.8, 0.21, Qt::white}}},
        {"tr", {{0.1, 0.1, rgb(0.89, 0.04, 0.09)}, {0.5 - 0.08, 0.5, rgb(0.89, 0.04, 0.09)}}},
        {"ge", {{0.5, 0.5, rgb(1, 0, 0.1)}, {0.2, 0.2, Qt::white}}},
        {"gb", {{0.1, 0.1, rgb(0, 0.14, 0.49)}, {0.5, 0.5, rgb(0.81, 0.08, 0.17)}, {0.2, 0.37, Qt::white}}},
        {"il", {{0.5, 0.08, rgb(0, 0.35, 0.73)}, {0.5, 0.5, Qt::white}, {0.5, 0.92, rgb(0, 0.35, 0.73)}}},
    };
    for (const Row &row : rows) {
        const QImage img = drawn(QString::fromLatin1(row.code));
        // paint() draws something for an unknown code too, so hasDrawing() is checked beside the
        // colours.
        EXPECT_TRUE(FlagView::hasDrawing(QString::fromLatin1(row.code))) << row.code;
        for (const Sample &s : row.samples)
            EXPECT_TRUE(near(at(img, s.fx, s.fy), s.color))
                << row.code << " at " << s.fx << "," << s.fy << ": " << at(img, s.fx, s.fy).name().toStdString();
    }
}

TEST(FlagView, UnknownCodesDrawTheGrayField)
{
    const QImage fallback = drawn(QStringLiteral("eu"));
    const QColor centre = at(fallback, 0.5, 0.5);
    // Opacity 0.3 is about 76 of 255, hence the bounds 50 and 100. The alpha can be read back only
    // because drawn() starts from a transparent image.
    EXPECT_LT(centre.alpha(), 100) << "gray at opacity 0.3";
    EXPECT_GT(centre.alpha(), 50);
    // The lookup is case-sensitive: "RU" counts as unknown although "ru" is drawn. An empty code
    // takes the same path.
    for (const QString &code : {QStringLiteral("RU"), QString(), QStringLiteral("xx")}) {
        EXPECT_FALSE(FlagView::hasDrawing(code));
        EXPECT_EQ(drawn(code), fallback) << code.toStdString();
    }
    // Without this, the equalities above would also hold if every code drew the gray field.
    EXPECT_NE(drawn(QStringLiteral("ru")), fallback);
}

TEST(FlagView, CornersAreRounded)
{
    const QImage img = drawn(QStringLiteral("de"), 10);
    // The centre of pixel (0, 0) lies about 2.8 from the centre of the corner's arc at (2.5, 2.5),
    // beyond the radius of 2.5, so it stays mostly uncovered. Pixel (7, 1) is in the middle of the
    // top edge and must be opaque.
    EXPECT_LT(img.pixelColor(0, 0).alpha(), 128);
    EXPECT_EQ(img.pixelColor(7, 1).alpha(), 255);
}

// The widget copies a picture drawn once per code, height and size: what it
// shows is what the flag's own drawing gives, and a new code or height shows
// the new flag, not the picture kept for the old one.
TEST(FlagView, TheWidgetShowsTheFlagItsCodeAndHeightDraw)
{
    // Repeats the widget's centring by hand: at height 11 the flag is 16.5×11, so in 21×14 it
    // starts at (2.25, 1.5). The image format must match that of `shown`, since QImage's
    // comparison also looks at the format.
    const auto direct = [](const QString &code, qreal height, QSize size) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        const QSizeF s = FlagView::flagSize(height);
        FlagView::paint(p, QPointF((size.width() - s.width()) / 2, (size.height() - s.height()) / 2), code, height);
        return img;
    };
    const auto shown = [](FlagView &flag) {
        QImage img(flag.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // transparent area around the flag.
        flag.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    };
    FlagView flag(QStringLiteral("ru"), 11);
    flag.resize(21, 14);
    EXPECT_EQ(shown(flag), direct(QStringLiteral("ru"), 11, QSize(21, 14)));
    EXPECT_EQ(shown(flag), direct(QStringLiteral("ru"), 11, QSize(21, 14))); // the kept picture
    // A second widget with the same code, height and size must show the same pixels. It stays "ru"
    // while `flag` changes below, so it also shows that one widget's change does not reach
    // another.
    FlagView other(QStringLiteral("ru"), 11);
    other.resize(21, 14);
    EXPECT_EQ(shown(other), direct(QStringLiteral("ru"), 11, QSize(21, 14)));

    flag.setCode(QStringLiteral("kz"));
    EXPECT_EQ(shown(flag), direct(QStringLiteral("kz"), 11, QSize(21, 14)));
    EXPECT_NE(shown(flag), shown(other));
    // From here one property changes at a time: first the height, then only the widget's size,
    // which moves the same 13.5×9 flag from (3.75, 2.5) to (8.25, 5.5).
    flag.setFlagHeight(9);
    EXPECT_EQ(shown(flag), direct(QStringLiteral("kz"), 9, QSize(21, 14)));
    flag.resize(30, 20);
    EXPECT_EQ(shown(flag), direct(QStringLiteral("kz"), 9, QSize(30, 20)));
}
