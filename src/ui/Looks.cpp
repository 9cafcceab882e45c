#include "ui/Looks.h"

#include "ui/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QWidget>

namespace Ui {

namespace {

const char *const kFill = "lumeraFill";
const char *const kFillRole = "lumeraFillRole";
const char *const kRadius = "lumeraFillRadius";
const char *const kBlank = "lumeraBlank";

// Colours as a style sheet's text gives them: eight bits a channel.
QColor eightBit(const QColor &color)
{
    return color.isValid() ? QColor::fromRgba(color.rgba()) : color;
}

// A rectangle with quarter-ellipse corners, traced clockwise from the top
// edge; the radius is dropped when it does not fit twice on a side.
QPainterPath roundedPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const qreal r = radius;
    path.moveTo(rect.x() + r, rect.y());
    path.lineTo(rect.right() - r, rect.y());
    path.arcTo(rect.right() - 2 * r, rect.y(), 2 * r, 2 * r, 90, -90);
    path.lineTo(rect.right(), rect.bottom() - r);
    path.arcTo(rect.right() - 2 * r, rect.bottom() - 2 * r, 2 * r, 2 * r, 0, -90);
    path.lineTo(rect.x() + r, rect.bottom());
    path.arcTo(rect.x(), rect.bottom() - 2 * r, 2 * r, 2 * r, 270, -90);
    path.lineTo(rect.x(), rect.y() + r);
    path.arcTo(rect.x(), rect.y(), 2 * r, 2 * r, 180, -90);
    path.closeSubpath();
    return path;
}

void fillRounded(QPainter &painter, const QRect &rect, const QColor &fill, qreal radius)
{
    if (!fill.isValid() || fill.alpha() == 0 || rect.isEmpty())
        return;
    if (radius <= 0 || 2 * radius > rect.width() || 2 * radius > rect.height()) {
        painter.fillRect(rect, fill);
    } else {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedPath(QRectF(rect), radius), fill);
        painter.restore();
    }
}

// One filter for every filled widget: paints the fill when the widget's own
// painting is about to start.
class FillPainter : public QObject {
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(object);
        if (widget->property(kBlank).toBool())
            return true;
        QColor fill = widget->property(kFill).value<QColor>();
        const QVariant role = widget->property(kFillRole);
        if (role.isValid())
            fill = widget->palette().color(QPalette::ColorRole(role.toInt()));
        if (!fill.isValid() || fill.alpha() == 0)
            return false;
        QPainter painter(widget);
        fillRounded(painter, widget->rect(), fill, widget->property(kRadius).toReal());
        return false;
    }
};

const char *const kTrack = "lumeraTrack";
const char *const kChunk = "lumeraChunk";

// Paints a progress bar's rounded track and its done part in place of the
// style's bar.
class ProgressPainter : public QObject {
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *bar = qobject_cast<QProgressBar *>(object);
        if (event->type() != QEvent::Paint || !bar)
            return false;
        const qreal radius = bar->property(kRadius).toReal();
        QPainter painter(bar);
        const QRect rect = bar->rect();
        fillRounded(painter, rect, bar->property(kTrack).value<QColor>(), radius);
        const qint64 span = qint64(bar->maximum()) - bar->minimum();
        const double ratio = span == 0 ? 0.5 : double(qint64(bar->value()) - bar->minimum()) / double(span);
        const int width = int(rect.width() * ratio);
        if (width > 0 && bar->value() >= bar->minimum()) {
            const bool reverse = (bar->layoutDirection() == Qt::RightToLeft) != bar->invertedAppearance();
            const QRect done(reverse ? rect.right() + 1 - width : rect.x(), rect.y(), width, rect.height());
            fillRounded(painter, done, bar->property(kChunk).value<QColor>(), radius);
        }
        return true;
    }
};

FillPainter *fillPainter()
{
    static auto *painter = new FillPainter;
    return painter;
}

void install(QWidget *widget)
{
    widget->removeEventFilter(fillPainter());
    widget->installEventFilter(fillPainter());
    widget->update();
}

const char *const kSlimBars = "lumeraSlimScrollBars";

void slimBar(QScrollBar *bar)
{
    static const QString sheet = Theme::scrollBarStyleSheet();
    if (bar->styleSheet().isEmpty())
        bar->setStyleSheet(sheet);
}

bool insideSlimArea(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (w->property(kSlimBars).toBool())
            return true;
    }
    return false;
}

// Gives every scroll bar polished inside a slim area the slim look.
class SlimBarWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // A bar is polished where it is made; one made outside and moved
        // into a slim area is caught when it first shows.
        if (event->type() != QEvent::Polish && event->type() != QEvent::Show)
            return false;
        if (auto *header = qobject_cast<QHeaderView *>(object)) {
            // Table headers in slim areas have always shown the standard font.
            if (!header->testAttribute(Qt::WA_SetFont) && insideSlimArea(header))
                header->setFont(QApplication::font(header));
            return false;
        }
        auto *bar = qobject_cast<QScrollBar *>(object);
        if (!bar || !bar->styleSheet().isEmpty())
            return false;
        for (QWidget *w = bar->parentWidget(); w; w = w->parentWidget()) {
            if (w->property(kSlimBars).toBool()) {
                slimBar(bar);
                if (event->type() == QEvent::Show) {
                    // The area lays out again around the narrower bar.
                    for (QWidget *a = bar->parentWidget(); a; a = a->parentWidget()) {
                        if (qobject_cast<QAbstractScrollArea *>(a)) {
                            QCoreApplication::postEvent(a, new QEvent(QEvent::LayoutRequest));
                            break;
                        }
                    }
                }
                break;
            }
        }
        return false;
    }
};

// A field without a frame is as tall as its text line: the style adds no
// room for a frame it does not draw.
class BareFieldStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_LineEdit) {
            const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            if (frame && frame->lineWidth == 0)
                return size;
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};

QStyle *bareFieldStyle()
{
    static auto *style = [] {
        auto *s = new BareFieldStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

} // namespace

void slimScrollBars(QAbstractScrollArea *area, bool standardFont)
{
    area->setProperty(kSlimBars, true);
    slimBar(area->verticalScrollBar());
    slimBar(area->horizontalScrollBar());
    if (standardFont)
        useStandardLook(area);
    else
        useStandardPalette(area);
    // Scroll bars made later inside the area get the look when they are
    // first polished.
    static const bool watching = [] {
        qApp->installEventFilter(new SlimBarWatcher(qApp));
        return true;
    }();
    Q_UNUSED(watching);
}

void useStandardLook(QWidget *widget)
{
    useStandardPalette(widget);
    QFont font = QApplication::font();
    font.setResolveMask(QFont::AllPropertiesResolved);
    widget->setFont(font);
}

void useStandardPalette(QWidget *widget)
{
    static const QPalette standard = [] {
        // Every role set, so nothing is taken from the parents.
        QPalette palette = QApplication::palette();
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                if (role == QPalette::NoRole)
                    continue;
                const auto g = QPalette::ColorGroup(group);
                const auto r = QPalette::ColorRole(role);
                palette.setBrush(g, r, palette.brush(g, r));
            }
        }
        return palette;
    }();
    widget->setPalette(standard);
}

void paintFill(QWidget *widget, const QColor &fill, qreal radius)
{
    widget->setProperty(kFill, eightBit(fill));
    widget->setProperty(kFillRole, QVariant());
    widget->setProperty(kRadius, radius);
    install(widget);
}

void paintFill(QWidget *widget, QPalette::ColorRole role, qreal radius)
{
    widget->setProperty(kFill, QVariant());
    widget->setProperty(kFillRole, int(role));
    widget->setProperty(kRadius, radius);
    install(widget);
}

void paintNothing(QWidget *widget)
{
    widget->setProperty(kBlank, true);
    install(widget);
}

void seeThrough(QWidget *widget)
{
    if (!widget->testAttribute(Qt::WA_SetFont)) {
        QFont font = QApplication::font(widget);
        font.setResolveMask(QFont::AllPropertiesResolved);
        widget->setFont(font);
    }
    useStandardPalette(widget);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
        // What the area shows keeps its own fills and palette; only the
        // viewport behind it is left unpainted.
        area->viewport()->setAutoFillBackground(false);
        return;
    }
    QPalette palette = widget->palette();
    const QBrush clear{QColor(Qt::transparent)};
    for (const auto group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        palette.setBrush(group, QPalette::Base, clear);
        palette.setBrush(group, QPalette::Button, clear);
        palette.setBrush(group, QPalette::Window, clear);
        palette.setBrush(group, widget->backgroundRole(), clear);
    }
    widget->setPalette(palette);
    if (auto *field = qobject_cast<QLineEdit *>(widget); field && !field->hasFrame())
        field->setStyle(bareFieldStyle());
}

void roundedProgress(QProgressBar *bar, const QColor &track, const QColor &chunk, qreal radius)
{
    static auto *painter = new ProgressPainter;
    bar->setProperty(kTrack, eightBit(track));
    bar->setProperty(kChunk, eightBit(chunk));
    bar->setProperty(kRadius, radius);
    bar->setTextVisible(false);
    bar->removeEventFilter(painter);
    bar->installEventFilter(painter);
    bar->update();
}

void setTextColor(QWidget *widget, const QColor &color)
{
    const QColor text = eightBit(color);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    widget->setPalette(palette);
}

} // namespace Ui
