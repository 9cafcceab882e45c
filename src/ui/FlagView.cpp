/*
 * Draws simplified flags from rectangles and circles, chosen by a lower-case code. FlagView::paint
 * clips to a rounded outline, lets drawBody fill it, then strokes a thin edge on top. At a whole
 * pixel ratio paintEvent copies a picture from flagPicture, whose store is shared by the widgets;
 * at other ratios it calls paint directly. Both ways centre the flag in the widget, so they must
 * keep the same offsets.
 */
#include "ui/FlagView.h"
#include "ui/CardParts.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <initializer_list>
#include <vector>

namespace Ui {

namespace {

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

const QColor white = QColor(Qt::white);
const QColor black = QColor(Qt::black);

void hStripes(QPainter &p, const QRectF &r, std::initializer_list<QColor> colors)
{
    // Equal shares in fractions of a pixel: three colours in a height of 20 get about 6.67 each,
    // so nothing is lost to rounding.
    const qreal h = r.height() / qreal(colors.size());
    qreal y = r.top();
    for (const QColor &c : colors) {
        p.fillRect(QRectF(r.left(), y, r.width(), h), c);
        y += h;
    }
}

void vStripes(QPainter &p, const QRectF &r, std::initializer_list<QColor> colors)
{
    const qreal w = r.width() / qreal(colors.size());
    qreal x = r.left();
    for (const QColor &c : colors) {
        p.fillRect(QRectF(x, r.top(), w, r.height()), c);
        x += w;
    }
}

// Centred rectangles: a band across (height given) and a band down (width given).
void centredAcross(QPainter &p, const QRectF &r, qreal height, const QColor &c)
{
    p.fillRect(QRectF(r.left(), r.center().y() - height / 2, r.width(), height), c);
}

void centredDown(QPainter &p, const QRectF &r, qreal width, const QColor &c)
{
    p.fillRect(QRectF(r.center().x() - width / 2, r.top(), width, r.height()), c);
}

void disc(QPainter &p, QPointF centre, qreal diameter, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(centre, diameter / 2, diameter / 2);
}

// Shapes are painted in order and later ones cover earlier ones, so the order within a branch
// matters. Codes are matched exactly, case included; one without a branch gets a translucent grey.
// A branch added here also needs its code in hasDrawing, which keeps a separate list.
void drawBody(QPainter &p, const QRectF &r, const QString &code)
{
    const qreal H = r.height();
    const qreal W = r.width();
    if (code == QLatin1String("ru")) {
        hStripes(p, r, {white, rgb(0, 0.22, 0.65), rgb(0.83, 0.11, 0.2)});
    } else if (code == QLatin1String("ua")) {
        hStripes(p, r, {rgb(0, 0.35, 0.73), rgb(1, 0.84, 0)});
    } else if (code == QLatin1String("by")) {
        p.fillRect(QRectF(r.left(), r.top(), W, 0.66 * H), rgb(0.81, 0.12, 0.2));
        // Takes the remainder of the height, so the two bands meet and together fill the flag.
        p.fillRect(QRectF(r.left(), r.top() + 0.66 * H, W, H - 0.66 * H), rgb(0, 0.56, 0.24));
        p.fillRect(QRectF(r.left(), r.top(), 0.12 * W, H), white);
    } else if (code == QLatin1String("kz")) {
        p.fillRect(r, rgb(0, 0.69, 0.79));
        disc(p, r.center(), 0.45 * H, rgb(1, 0.88, 0.2));
    } else if (code == QLatin1String("kg")) {
        p.fillRect(r, rgb(0.91, 0.1, 0.14));
        disc(p, r.center(), 0.45 * H, rgb(1, 0.87, 0.18));
    } else if (code == QLatin1String("uz")) {
        hStripes(p, r, {rgb(0, 0.6, 0.85), white, rgb(0.13, 0.69, 0.3)});
    } else if (code == QLatin1String("tj")) {
        hStripes(p, r, {rgb(0.81, 0.12, 0.2), white, rgb(0, 0.6, 0.35)});
    } else if (code == QLatin1String("tm")) {
        p.fillRect(r, rgb(0, 0.6, 0.35));
    } else if (code == QLatin1String("am")) {
        hStripes(p, r, {rgb(0.85, 0, 0.15), rgb(0, 0.2, 0.65), rgb(1, 0.6, 0)});
    } else if (code == QLatin1String("az")) {
        hStripes(p, r, {rgb(0, 0.62, 0.88), rgb(0.88, 0.1, 0.22), rgb(0.24, 0.7, 0.29)});
    } else if (code == QLatin1String("ge")) {
        p.fillRect(r, white);
        centredDown(p, r, 0.18 * W, rgb(1, 0, 0.1));
        centredAcross(p, r, 0.22 * H, rgb(1, 0, 0.1));
    } else if (code == QLatin1String("md")) {
        vStripes(p, r, {rgb(0, 0.28, 0.73), rgb(1, 0.83, 0), rgb(0.8, 0.12, 0.2)});
    } else if (code == QLatin1String("ee")) {
        hStripes(p, r, {rgb(0, 0.45, 0.8), black, white});
    } else if (code == QLatin1String("lv")) {
        hStripes(p, r, {rgb(0.62, 0.12, 0.2), white, rgb(0.62, 0.12, 0.2)});
    } else if (code == QLatin1String("lt")) {
        hStripes(p, r, {rgb(0.99, 0.72, 0.1), rgb(0, 0.42, 0.24), rgb(0.76, 0.16, 0.18)});
    } else if (code == QLatin1String("il")) {
        p.fillRect(r, white);
        p.fillRect(QRectF(r.left(), r.top(), W, 0.18 * H), rgb(0, 0.35, 0.73));
        // The bottom of a QRectF is its true lower edge, unlike that of a QRect, so this band ends
        // exactly there.
        p.fillRect(QRectF(r.left(), r.bottom() - 0.18 * H, W, 0.18 * H), rgb(0, 0.35, 0.73));
    } else if (code == QLatin1String("ae")) {
        hStripes(p, r, {rgb(0, 0.45, 0.24), white, black});
        p.fillRect(QRectF(r.left(), r.top(), 0.25 * W, H), rgb(0.8, 0.1, 0.15));
    } else if (code == QLatin1String("tr")) {
        p.fillRect(r, rgb(0.89, 0.04, 0.09));
        QPen ring(white);
        // The pen is centred on the circle: at a height of 20 the radius is 4 and the pen 2.4
        // wide, so the ring runs from 2.8 to 5.2.
        ring.setWidthF(0.12 * H);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        const qreal radius = 0.2 * H;
        p.drawEllipse(QPointF(r.center().x() - 0.08 * W, r.center().y()), radius, radius);
    } else if (code == QLatin1String("de")) {
        hStripes(p, r, {black, rgb(0.87, 0, 0), rgb(1, 0.8, 0)});
    } else if (code == QLatin1String("pl")) {
        hStripes(p, r, {white, rgb(0.86, 0.08, 0.24)});
    } else if (code == QLatin1String("gb")) {
        p.fillRect(r, rgb(0, 0.14, 0.49));
        // Both white bands go down before the red ones, or the white one down would cut the red
        // one across. At a height of 20 the bands across are 6 and 3.2, which leaves 1.4 of white
        // above and below the red.
        centredAcross(p, r, 0.3 * H, white);
        centredDown(p, r, 0.22 * W, white);
        centredAcross(p, r, 0.16 * H, rgb(0.81, 0.08, 0.17));
        centredDown(p, r, 0.12 * W, rgb(0.81, 0.08, 0.17));
    } else if (code == QLatin1String("it")) {
        vStripes(p, r, {rgb(0, 0.55, 0.27), white, rgb(0.8, 0.16, 0.16)});
    } else if (code == QLatin1String("es")) {
        hStripes(p, r, {rgb(0.78, 0.06, 0.14), rgb(1, 0.77, 0), rgb(0.78, 0.06, 0.14)});
    } else if (code == QLatin1String("fr")) {
        vStripes(p, r, {rgb(0, 0.14, 0.58), white, rgb(0.93, 0.16, 0.22)});
    } else if (code == QLatin1String("us")) {
        // Even stripes are red, so the first and the seventh both are. The corner field painted
        // afterwards covers half the height, three and a half stripes.
        const qreal stripe = H / 7;
        for (int i = 0; i < 7; ++i)
            p.fillRect(QRectF(r.left(), r.top() + i * stripe, W, stripe), i % 2 == 0 ? rgb(0.7, 0.13, 0.2) : white);
        p.fillRect(QRectF(r.left(), r.top(), 0.42 * W, 0.5 * H), rgb(0.23, 0.23, 0.43));
    } else {
        QColor gray(Qt::gray);
        gray.setAlphaF(0.3f);
        p.fillRect(r, gray);
    }
}

} // namespace

FlagView::FlagView(const QString &code, qreal height, QWidget *parent) : QWidget(parent), m_code(code), m_height(height)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void FlagView::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    // A repaint is enough: the size depends on the height alone, not on the code.
    update();
}

void FlagView::setFlagHeight(qreal height)
{
    m_height = height;
    updateGeometry();
    update();
}

QSizeF FlagView::flagSize(qreal height)
{
    return {height * 1.5, height};
}

QSize FlagView::sizeHint() const
{
    const QSizeF s = flagSize(m_height);
    // Rounded up so that a fractional flag is not cut: a height of 13 is 19.5 wide and asks for
    // 20, and painting leaves 0.25 free on each side.
    return {qCeil(s.width()), qCeil(s.height())};
}

bool FlagView::hasDrawing(const QString &code)
{
    static const QStringList codes{"ru", "ua", "by", "kz", "kg", "uz", "tj", "tm", "am", "az", "ge", "md", "ee",
                                   "lv", "lt", "il", "ae", "tr", "de", "pl", "gb", "it", "es", "fr", "us"};
    return codes.contains(code, Qt::CaseSensitive);
}

void FlagView::paint(QPainter &painter, QPointF topLeft, const QString &code, qreal height)
{
    const QRectF r(topLeft, flagSize(height));
    QPainterPath outline;
    outline.addRoundedRect(r, cornerRadius, cornerRadius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Intersecting keeps a clip the caller has already set, so a flag does not spill out of it.
    painter.setClipPath(outline, Qt::IntersectClip);
    drawBody(painter, r, code);
    // Drops the clip before the edge is drawn. The stroke is centred on the outline, and its outer
    // half would be cut away otherwise.
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor edge(Qt::black);
    edge.setAlphaF(0.15f);
    QPen pen(edge);
    pen.setWidthF(outlineWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

namespace {

// A feed shows the same few flags at one size: each is drawn once (its
// rounded clip and outline are anti-aliased paths) and copied after.
const QPixmap &flagPicture(const QString &code, qreal height, QSize size, int dpr)
{
    struct Picture {
        QString code;
        qreal height;
        QSize size;
        int dpr;
        QPixmap pixmap;
    };
    static std::vector<Picture> pictures;
    // The height is compared as well as the size, because different heights can round to one size:
    // 12.9 and 13 both give 20 by 13 but are drawn differently.
    for (const Picture &p : pictures)
        if (p.height == height && p.size == size && p.dpr == dpr && p.code == code)
            return p.pixmap;
    // Bounds the store by emptying it whole before the 65th picture goes in; flags still in use
    // are drawn again when next painted. The returned reference points into the vector, so a later
    // call may invalidate it and the caller has to use it at once.
    if (pictures.size() >= 64)
        pictures.clear();
    pictures.push_back({code, height, size, dpr, paintedPicture(size, dpr, [&](QPainter &p) {
                            const QSizeF s = FlagView::flagSize(height);
                            FlagView::paint(p, QPointF((size.width() - s.width()) / 2, (size.height() - s.height()) / 2),
                                            code, height);
                        })});
    return pictures.back().pixmap;
}

} // namespace

void FlagView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (const auto ratio = wholePixelRatio(*this); ratio && *ratio >= 1) {
        // Drawn at the corner because the picture covers the whole widget and already holds the
        // centring offset.
        p.drawPixmap(0, 0, flagPicture(m_code, m_height, size(), *ratio));
        return;
    }
    const QSizeF s = flagSize(m_height);
    paint(p, QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), m_code, m_height);
}

} // namespace Ui
