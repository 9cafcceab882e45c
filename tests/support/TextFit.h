#pragma once

// Finds the one-line texts of a screen that are cut: drawn wider than the
// room they are shown in (half a letter at the edge), instead of ending in
// "…". Every visible widget under a root is painted on its own into a paint
// device that records each run of text with where it lands and what clips
// it, as the screen would show it (the widget's rect cut by its ancestors').
// That covers labels, buttons and the texts item-view delegates paint alike.
// An elided label (Ui::ElidedLabel) must also show its text shortened for
// its present width, with the whole text in its tooltip once cut.
//
// Not counted: text fields and text boxes (their text scrolls in them),
// rows that scroll sideways by design and what a sideways-scrolling area
// shows cut at its edge.

#include "ui/ElidedLabel.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTextItem>
#include <QWidget>
#include <QtMath>

#include <memory>

namespace TestSupport {

struct CutText {
    QString text;
    double width = 0;   // of the run as drawn
    double cut = 0;     // how much of it lies outside what is shown
    bool upDown = false; // cut at the top or bottom of its own widget
};

// Records every run of text drawn on it, cut against the clip in force.
class TextRecordingEngine : public QPaintEngine {
public:
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        QPainter *p = painter();
        const QString text = item.text();
        if (text.trimmed().isEmpty())
            return;
        // What the run covers, without the spaces it ends or starts with.
        const QFontMetricsF metrics(item.font());
        qsizetype lead = 0;
        while (lead < text.size() && text.at(lead).isSpace())
            ++lead;
        qsizetype tail = text.size();
        while (tail > lead && text.at(tail - 1).isSpace())
            --tail;
        const double before = metrics.horizontalAdvance(text.left(lead));
        const double after = metrics.horizontalAdvance(text.mid(tail));
        QRectF run(at.x() + before, at.y() - item.ascent(), item.width() - before - after, item.ascent() + item.descent());
        const QTransform toDevice = p->deviceTransform();
        run = toDevice.mapRect(run);
        QRectF shown = shownRect;
        if (p->hasClipping())
            shown &= toDevice.mapRect(p->clipBoundingRect());
        // A run wholly out of sight, or out of sight up or down, is no cut text.
        if (shown.isEmpty() || run.bottom() <= shown.top() + 1 || run.top() >= shown.bottom() - 1
            || run.right() <= shown.left() || run.left() >= shown.right())
            return;
        const double cut = std::max(shown.left() - run.left(), run.right() - shown.right());
        if (cut > 1.5)
            found.append({text.trimmed(), run.width(), cut});
        // A line squeezed below its height in its own widget (a list's rows
        // may stand half out of sight at its edges).
        if (checkHeight) {
            QRectF own = ownRect;
            if (p->hasClipping())
                own &= toDevice.mapRect(p->clipBoundingRect());
            const double squeezed = std::max(own.top() - run.top(), run.bottom() - own.bottom());
            if (squeezed > 3 && cut <= 1.5)
                found.append({text.trimmed(), run.height(), squeezed, true});
        }
    }

    QRectF shownRect;
    QRectF ownRect;
    bool checkHeight = true;
    QList<CutText> found;
};

class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    TextRecordingEngine &engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable TextRecordingEngine m_engine;
};

inline QString textFitName(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    return name;
}

inline QString textFitPath(const QWidget *w, const QWidget *root)
{
    QStringList parts;
    for (const QWidget *p = w; p && p != root->parentWidget(); p = p->parentWidget())
        parts.prepend(textFitName(p));
    // The last few steps say where it is; the whole chain is too long to read.
    while (parts.size() > 6)
        parts.removeFirst();
    return parts.join(QStringLiteral(" > "));
}

// A text that scrolls inside its widget, or a row that scrolls sideways.
inline bool textMayScroll(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(p) || qobject_cast<const QTextEdit *>(p)
            || qobject_cast<const QPlainTextEdit *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QTabBar *>(p) || p->property("scrollsSideways").toBool())
            return true;
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(p); area && p != w
            && area->horizontalScrollBar()->maximum() > 0)
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

// What of `w` shows on screen, in its own coordinates: its rect cut by each
// ancestor's up to its window.
inline QRect shownPart(const QWidget *w)
{
    QRect shown = w->rect();
    QPoint offset(0, 0);
    // Inside a page that scrolls, what it scrolls up or down into view
    // counts as shown: from there on only the sides cut.
    bool scrolled = false;
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        offset += p->pos();
        const QWidget *parent = p->parentWidget();
        if (!parent)
            break;
        const auto *area = parent->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget())
                                                  : nullptr;
        if (area && area->viewport() == parent)
            scrolled = true;
        if (scrolled)
            shown &= QRect(-offset.x(), shown.top(), parent->width(), shown.height());
        else
            shown &= QRect(-offset, parent->size());
    }
    return shown;
}

// The box layout item after `w` in `layout` (or a layout inside it) is a
// stretch: the room a wrapped label leaves there stays empty.
inline bool besideStretchIn(QLayout *layout, const QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w) {
            if (!qobject_cast<QBoxLayout *>(layout) || i + 1 >= layout->count())
                return false;
            QSpacerItem *next = layout->itemAt(i + 1)->spacerItem();
            return next && (next->expandingDirections() & Qt::Horizontal);
        }
        if (item->layout() && besideStretchIn(item->layout(), w))
            return true;
    }
    return false;
}

inline bool besideStretch(const QWidget *w)
{
    return w->parentWidget() && w->parentWidget()->layout() && besideStretchIn(w->parentWidget()->layout(), w);
}

// The cut one-line texts under `root` (and in it), each as "where «text»: …".
inline QStringList cutTexts(QWidget *root)
{
    QStringList faults;
    QList<QWidget *> widgets{root};
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->window() == root->window() && w->isVisible())
            widgets << w;
    for (QWidget *w : widgets) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || textMayScroll(w))
            continue;
        const QRect shown = shownPart(w);
        if (shown.isEmpty())
            continue;
        TextRecordingDevice device(w->size());
        device.engine().shownRect = QRectF(shown);
        device.engine().ownRect = QRectF(w->rect());
        const auto *area = w->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) : nullptr;
        device.engine().checkHeight = !(area && area->viewport() == w);
        w->render(&device, shown.topLeft(), QRegion(shown), QWidget::RenderFlags());
        for (const CutText &cut : device.engine().found)
            faults << QStringLiteral("%1 by %2 of %3 px: %4 «%5»")
                          .arg(cut.upDown ? QStringLiteral("line squeezed") : QStringLiteral("text cut"))
                          .arg(qRound(cut.cut)).arg(qRound(cut.width)).arg(textFitPath(w, root), cut.text);
        // A wrapped line squeezed into a narrow column beside free room of
        // its row: its one line would fit there.
        if (const auto *label = qobject_cast<const QLabel *>(w); label && label->wordWrap()
            && label->textFormat() != Qt::RichText && !Qt::mightBeRichText(label->text()) && label->parentWidget()) {
            const QString text = label->text();
            const int needed = qCeil(QFontMetricsF(label->font()).horizontalAdvance(text));
            const QMargins m = label->contentsMargins();
            const int oneLine = label->fontMetrics().height() + m.top() + m.bottom();
            if (!text.contains(QLatin1Char('\n')) && needed > label->contentsRect().width() + 2
                && label->height() > oneLine + 2) {
                const QWidget *parent = label->parentWidget();
                const QRect row(label->x(), label->y(), needed + m.left() + m.right(), label->height());
                bool taken = !parent->contentsRect().contains(row) || !besideStretch(label);
                for (const QObject *o : parent->children())
                    if (const auto *other = qobject_cast<const QWidget *>(o); other && other != label
                        && other->isVisible() && !other->isWindow() && other->geometry().intersects(row))
                        taken = true;
                if (!taken)
                    faults << QStringLiteral("line wrapped into %1 of its %2 px beside free room: %3 «%4»")
                                  .arg(label->width()).arg(needed).arg(textFitPath(w, root), text);
            }
        }
        // An elided label shows its text shortened for the width it has now,
        // and the whole text in its tooltip when it is cut.
        if (const auto *elided = qobject_cast<const Ui::ElidedLabel *>(w)) {
            const QString line = elided->maximumLines() > 1 ? elided->fullText()
                                                             : elided->fullText().section(QLatin1Char('\n'), 0, 0);
            const QString expected = elided->textFor(elided->contentsRect().width());
            if (elided->text() != expected)
                faults << QStringLiteral("elided label shows «%1» where its %2 px hold «%3»: %4")
                              .arg(elided->text())
                              .arg(elided->contentsRect().width())
                              .arg(expected, textFitPath(w, root));
            else if (expected.endsWith(QChar(0x2026)) && !line.endsWith(QChar(0x2026)) && elided->toolTip().isEmpty())
                faults << QStringLiteral("elided label without its whole text as tooltip: %1 «%2»")
                              .arg(textFitPath(w, root), line);
        }
    }
    faults.removeDuplicates();
    return faults;
}

} // namespace TestSupport
