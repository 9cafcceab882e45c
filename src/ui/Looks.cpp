#include "ui/Looks.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QWidget>

namespace Ui {

namespace {

const char *const kFill = "lumeraFill";
const char *const kFillRole = "lumeraFillRole";
const char *const kRadius = "lumeraFillRadius";
const char *const kBlank = "lumeraBlank";
const char *const kBorder = "lumeraBorder";
const char *const kBorderWidth = "lumeraBorderWidth";

// Colours as a style sheet's text gives them: eight bits a channel.
QColor eightBit(const QColor &color)
{
    return color.isValid() ? QColor::fromRgba(color.rgba()) : color;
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
        const QColor border = widget->property(kBorder).value<QColor>();
        if ((!fill.isValid() || fill.alpha() == 0) && !border.isValid())
            return false;
        QPainter painter(widget);
        paintBox(painter, widget->rect(), fill.isValid() ? QBrush(fill) : QBrush(), border, widget->property(kBorderWidth).toInt(),
                 widget->property(kRadius).toReal());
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
        paintBox(painter, rect, bar->property(kTrack).value<QColor>(), {}, 0, radius);
        const qint64 span = qint64(bar->maximum()) - bar->minimum();
        const double ratio = span == 0 ? 0.5 : double(qint64(bar->value()) - bar->minimum()) / double(span);
        const int width = int(rect.width() * ratio);
        if (width > 0 && bar->value() >= bar->minimum()) {
            const bool reverse = (bar->layoutDirection() == Qt::RightToLeft) != bar->invertedAppearance();
            const QRect done(reverse ? rect.right() + 1 - width : rect.x(), rect.y(), width, rect.height());
            paintBox(painter, done, bar->property(kChunk).value<QColor>(), {}, 0, radius);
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
const char *const kSlimWithin = "lumeraSlimBarsWithin";

void slimBar(QScrollBar *bar)
{
    if (!hasSlimLook(bar))
        setSlimLook(bar);
}

bool insideSlimArea(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (w->property(kSlimBars).toBool())
            return true;
    }
    return false;
}

bool insideSlimWindow(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (w->property(kSlimWithin).toBool())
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
        if (auto *area = qobject_cast<QAbstractScrollArea *>(object); area && event->type() == QEvent::Show) {
            // An area made outside and moved in whose bars never showed.
            for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                if (!hasSlimLook(bar) && (insideSlimArea(bar) || insideSlimWindow(bar)))
                    slimBar(bar);
            return false;
        }
        auto *bar = qobject_cast<QScrollBar *>(object);
        if (!bar || hasSlimLook(bar))
            return false;
        for (QWidget *w = bar->parentWidget(); w; w = w->parentWidget()) {
            if (w->property(kSlimBars).toBool() || w->property(kSlimWithin).toBool()) {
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

} // namespace

void paintFrame(QWidget *widget, const QColor &fill, const QColor &border, int borderWidth, qreal radius,
                const QMargins &padding)
{
    // A frame's border and padding take room inside it, and a label framed so
    // (unless centred) keeps the width of an "x" more around its text, half
    // at each side, as under a sheet.
    if (auto *frame = qobject_cast<QFrame *>(widget); frame && !widget->property(kBorderWidth).isValid()) {
        QMargins room = padding + QMargins(borderWidth, borderWidth, borderWidth, borderWidth);
        const auto *label = qobject_cast<QLabel *>(widget);
        if (label && !room.isNull() && !(label->alignment() & Qt::AlignHCenter)) {
            const int x = widget->fontMetrics().horizontalAdvance(QLatin1Char('x'));
            room += QMargins(x / 2, 0, x - x / 2, 0);
        }
        frame->setContentsMargins(frame->contentsMargins() + room);
    }
    widget->setProperty(kBorder, eightBit(border));
    widget->setProperty(kBorderWidth, borderWidth);
    paintFill(widget, fill, radius);
}

static void watchForBars()
{
    // Scroll bars made later inside a slim area get the look when they are
    // first polished.
    static const bool watching = [] {
        qApp->installEventFilter(new SlimBarWatcher(qApp));
        return true;
    }();
    Q_UNUSED(watching);
}

void slimScrollBarsWithin(QWidget *root)
{
    root->setProperty(kSlimWithin, true);
    for (QScrollBar *bar : root->findChildren<QScrollBar *>())
        slimBar(bar);
    watchForBars();
}

void slimScrollBars(QAbstractScrollArea *area, bool standardFont)
{
    area->setProperty(kSlimBars, true);
    slimBar(area->verticalScrollBar());
    slimBar(area->horizontalScrollBar());
    if (standardFont)
        useStandardLook(area);
    else
        useStandardPalette(area);
    watchForBars();
}

void useStandardLook(QWidget *widget)
{
    useStandardPalette(widget);
    QFont font = QApplication::font();
    font.setResolveMask(QFont::AllPropertiesResolved);
    widget->setFont(font);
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

void roundedArea(QAbstractScrollArea *area, QPalette::ColorRole fill, qreal radius, const QMargins &padding,
                 const QColor &border, int borderWidth)
{
    useStandardPalette(area);
    area->setFrameShape(QFrame::NoFrame);
    setFramePadding(area, padding + QMargins(borderWidth, borderWidth, borderWidth, borderWidth));
    area->setProperty(kBorder, eightBit(border));
    area->setProperty(kBorderWidth, borderWidth);
    if (fill == QPalette::NoRole) {
        // The viewport keeps its own fill.
        paintFill(area, QColor(Qt::transparent), radius);
        return;
    }
    paintFill(area, fill, radius);
    area->viewport()->setAutoFillBackground(false);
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
        keepTextLineHeight(field);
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
