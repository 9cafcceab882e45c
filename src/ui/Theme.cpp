/*
 * Builds the client's shared fonts, colours and palette and paints its capsules, shadows, cards
 * and icon. Fonts start from one text family that ensureLoaded() chooses once; textFamily() loads
 * on demand, so font() needs no earlier call. Colours are fixed values, which palette() maps onto
 * Qt's roles for apply() and applyTo(). A shadow is drawn as a black shape, blurred, tinted and
 * put in QPixmapCache, so that a repeat paint can reuse the pixmap.
 */
#include "ui/Theme.h"

#include "base/Background.h"

#include "ui/IconRegistry.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QWidget>
#include <cmath>

namespace Ui {

namespace {

struct TextMetrics {
    double px;
    QFont::Weight weight;
};

// Sizes may be fractional, but systemFont() rounds them: subheadline's 12.5 becomes 13, as large
// as callout, and caption's 11.5 becomes 12, like footnote.
TextMetrics metricsOf(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle: return {28, QFont::Bold};
    case TextStyle::title: return {22, QFont::Bold};
    case TextStyle::title2: return {18, QFont::Bold};
    case TextStyle::title3: return {16, QFont::DemiBold};
    case TextStyle::headline: return {14, QFont::Bold};
    case TextStyle::body: return {14, QFont::Normal};
    case TextStyle::callout: return {13, QFont::Normal};
    case TextStyle::subheadline: return {12.5, QFont::Normal};
    case TextStyle::footnote: return {12, QFont::Normal};
    case TextStyle::caption: return {11.5, QFont::Normal};
    case TextStyle::caption2: return {11, QFont::Normal};
    }
    return {14, QFont::Normal};
}

QString &familyRef()
{
    static QString family;
    return family;
}

// Three passes of a box blur over the alpha channel approximate a Gaussian.
void blurAlpha(QImage &img, int radius)
{
    // A radius of 0 would average each pixel with itself alone. The image must have 32 bits a
    // pixel, since pixels are reached as QRgb below.
    if (radius < 1)
        return;
    const int w = img.width();
    const int h = img.height();
    QList<int> line(std::max(w, h));
    // The pixels are reached through one pointer: a QImage detaches on every
    // non-const scanLine() call, which took most of a first paint's shadows.
    uchar *const bits = img.bits();
    const qsizetype stride = img.bytesPerLine();
    // Each pass blurs along one axis with a running sum that gains one value and drops one per
    // step, so the cost per pixel does not grow with the radius.
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto px = [&](int i) -> QRgb & {
                const int y = horizontal ? o : i;
                const int x = horizontal ? i : o;
                return reinterpret_cast<QRgb *>(bits + y * stride)[x];
            };
            // Copied before writing, because the sum still needs the old alpha of pixels already
            // overwritten.
            for (int i = 0; i < inner; ++i)
                line[i] = qAlpha(px(i));
            int sum = 0;
            const int window = 2 * radius + 1;
            // Positions outside the line repeat its end pixel, so the divisor stays the full
            // window at the edges too.
            for (int i = -radius; i <= radius; ++i)
                sum += line[std::clamp(i, 0, inner - 1)];
            for (int i = 0; i < inner; ++i) {
                // With radius 1 the window is 3, so alphas 0, 0, 255, 0, 0 become 0, 85, 85, 85,
                // 0. The colour becomes black; paintShadow() tints it afterwards.
                const int a = sum / window;
                px(i) = qRgba(0, 0, 0, a);
                sum += line[std::clamp(i + radius + 1, 0, inner - 1)];
                sum -= line[std::clamp(i - radius, 0, inner - 1)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

} // namespace

void Theme::ensureLoaded()
{
    static bool done = false;
    // Returning before `done` is set lets a call made too early, without an application object, be
    // repeated later.
    if (done || !QGuiApplication::instance())
        return;
    done = true;
    const QString wanted = QStringLiteral("Noto Sans");
    // The files are tried only when the system list lacks the family. If they do not load either,
    // the second look at the list falls back to the application's own font.
    if (!QFontDatabase::families().contains(wanted)) {
        for (const char *path : {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    }
    familyRef() = QFontDatabase::families().contains(wanted) ? wanted : QGuiApplication::font().family();
    Icons::available();
}

// Leaves `done` and the family untouched, so ensureLoaded() still has to run and remains the one
// place that sets them.
void Theme::loadInBackground()
{
    if (!QGuiApplication::instance())
        return;
    // Qt guards its font database with a lock: the GUI thread's first use
    // waits for this worker instead of reading the list a second time.
    Lumera::workerPool()->start([] {
        QFontDatabase::families();
        Icons::available();
    });
}

void Theme::apply(QApplication &app)
{
    ensureLoaded();
    app.setFont(font(TextStyle::body));
    app.setPalette(palette());
}

void Theme::applyTo(QWidget *root)
{
    ensureLoaded();
    root->setFont(font(TextStyle::body));
    root->setPalette(palette());
}

QString Theme::textFamily()
{
    ensureLoaded();
    return familyRef();
}

QFont Theme::font(TextStyle style)
{
    const TextMetrics s = metricsOf(style);
    return systemFont(s.px, s.weight);
}

QFont Theme::font(TextStyle style, QFont::Weight weight)
{
    return systemFont(metricsOf(style).px, weight);
}

QFont Theme::systemFont(double pixelSize, QFont::Weight weight)
{
    QFont f(textFamily());
    // The floor of 1 keeps out sizes Qt rejects: 0.3 rounds to 0 and is raised to 1.
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Theme::monospacedDigits(QFont f)
{
    // Noto Sans draws its digits at one width by default (tabular figures).
    return f;
}

QColor Theme::brand() { return QColor::fromRgb(61, 0, 139); }
QColor Theme::brandBright() { return QColor::fromRgb(124, 58, 237); }
QColor Theme::windowBackground() { return QColor::fromRgb(248, 247, 252); }
QColor Theme::sidebarBackground() { return QColor::fromRgb(241, 238, 248); }
QColor Theme::surface() { return QColor::fromRgb(255, 255, 255); }
QColor Theme::toolbarBackground() { return QColor::fromRgb(252, 251, 255, 235); }
QColor Theme::primaryText() { return QColor::fromRgb(29, 25, 38); }
// The weaker text levels keep the primary RGB and lower only the alpha (140 of 255 is about 55%),
// so they blend with whatever lies behind them.
QColor Theme::secondaryText() { return QColor::fromRgb(29, 25, 38, 140); }
QColor Theme::tertiaryText() { return QColor::fromRgb(29, 25, 38, 82); }
QColor Theme::quaternaryText() { return QColor::fromRgb(29, 25, 38, 45); }
QColor Theme::separator() { return QColor::fromRgb(40, 20, 80, 22); }
QColor Theme::quaternaryFill() { return QColor::fromRgb(60, 40, 110, 14); }
QColor Theme::tertiaryFill() { return QColor::fromRgb(60, 40, 110, 22); }
QColor Theme::secondaryFill() { return QColor::fromRgb(60, 40, 110, 32); }
QColor Theme::standardGray() { return QColor::fromRgb(142, 142, 147); }
QColor Theme::orange() { return QColor::fromRgb(230, 126, 0); }
QColor Theme::green() { return QColor::fromRgb(34, 165, 91); }
QColor Theme::red() { return QColor::fromRgb(226, 60, 70); }
QColor Theme::blue() { return QColor::fromRgb(10, 122, 255); }

// Replaces the alpha instead of scaling it: secondaryText() at 0.5 gets about 128, not half of its
// 140.
QColor Theme::withAlpha(QColor color, double alpha)
{
    color.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return color;
}

QPalette Theme::palette()
{
    QPalette pal;
    const QColor text = primaryText();
    pal.setColor(QPalette::Window, windowBackground());
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Base, surface());
    pal.setColor(QPalette::AlternateBase, QColor::fromRgb(246, 244, 251));
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Button, surface());
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::Highlight, brand());
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::PlaceholderText, tertiaryText());
    pal.setColor(QPalette::ToolTipBase, QColor::fromRgb(40, 32, 56));
    pal.setColor(QPalette::ToolTipText, Qt::white);
    pal.setColor(QPalette::Link, brand());
    pal.setColor(QPalette::Mid, separator());
    // setColor() without a group writes every group, so the disabled colours must come after the
    // roles above or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, tertiaryText());
    return pal;
}

void Theme::paintCapsule(QPainter &p, const QRectF &rect, const QColor &fill, const QColor &border)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    const qreal r = rect.height() / 2.0;
    // The pen is centred on the outline, so a bordered capsule shrinks by half a pixel a side to
    // keep the stroke inside `rect`.
    p.drawRoundedRect(border.isValid() ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect, r, r);
    p.restore();
}

// Paints the shadow alone; the caller draws the shape over it. The image reaches 2 * b past the
// rectangle on each side to hold the spread: at blur 14 the margin is 28, while three passes of
// radius 7 reach 21 pixels.
void Theme::paintShadow(QPainter &p, const QRectF &rect, qreal radius, qreal blur, QPointF offset,
                        const QColor &color)
{
    const int b = std::max(1, qRound(blur));
    const QSize size(qRound(rect.width()) + 4 * b, qRound(rect.height()) + 4 * b);
    // An oversized shadow is skipped, not allocated: at blur 14 a rectangle 7945 pixels high would
    // need 8001.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > 8000 || size.height() > 8000)
        return;
    // The offset is not in the key because it only moves the finished pixmap. Whatever else
    // changes the pixels has to be, the colour's alpha included.
    const QString key = QStringLiteral("lumera-shadow-%1x%2-%3-%4-%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(qRound(radius))
                            .arg(b)
                            .arg(color.rgba());
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing, true);
            ip.setPen(Qt::NoPen);
            ip.setBrush(Qt::black);
            ip.drawRoundedRect(QRectF(2 * b, 2 * b, rect.width(), rect.height()), radius, radius);
        }
        blurAlpha(img, std::max(1, b / 2));
        // Tint: keep the blurred alpha, take the colour.
        for (int y = 0; y < img.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                // The channels are multiplied by the new alpha here: for alpha 30 and red 40, a
                // fully covered pixel gets alpha 30 and red 40 * 30 / 255 = 4.
                const int a = qAlpha(row[x]) * color.alpha() / 255;
                row[x] = qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
            }
        }
        // Already premultiplied above, so the format is only relabelled; a conversion would
        // multiply a second time.
        img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        pm = QPixmap::fromImage(img);
        QPixmapCache::insert(key, pm);
    }
    p.drawPixmap(QPointF(rect.x() - 2 * b + offset.x(), rect.y() - 2 * b + offset.y()), pm);
}

void Theme::paintCard(QPainter &p, const QRectF &rect, qreal radius, bool shadow)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Painted first, so that the opaque surface covers the shadow's middle.
    if (shadow)
        paintShadow(p, rect, radius, 14, QPointF(0, 4), QColor(40, 20, 90, 30));
    p.setPen(QPen(QColor(40, 20, 90, 16), 1));
    p.setBrush(surface());
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

QString Theme::scrollBarStyleSheet()
{
    return QStringLiteral(
        "QScrollBar:vertical{background:transparent;width:8px;margin:2px 1px 2px 0;}"
        "QScrollBar::handle:vertical{background:rgba(40,20,80,56);border-radius:3px;min-height:28px;}"
        "QScrollBar::handle:vertical:hover{background:rgba(40,20,80,96);}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"
        "QScrollBar:horizontal{background:transparent;height:8px;margin:0 2px 1px 2px;}"
        "QScrollBar::handle:horizontal{background:rgba(40,20,80,56);border-radius:3px;min-width:28px;}"
        "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0;}"
        "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background:transparent;}");
}

QPixmap Theme::appIcon(int size, qreal devicePixelRatio)
{
    // Painting works in device pixels: size 64 at ratio 2 gives a 128 pixel square.
    const int px = std::max(1, qRound(size * devicePixelRatio));
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, px, px);
    g.setColorAt(0, brandBright());
    g.setColorAt(1, brand());
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    const qreal r = px * 0.24;
    p.drawRoundedRect(QRectF(0, 0, px, px), r, r);
    Icons::paint(p, QRectF(px * 0.18, px * 0.16, px * 0.64, px * 0.68), QStringLiteral("app.lumera"), Qt::white);
    p.end();
    // Set only after painting; before it, the painter would scale the coordinates by the ratio
    // again.
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

} // namespace Ui
