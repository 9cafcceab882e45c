#pragma once

// The look of single widgets given without style sheets: a style sheet on a
// widget makes it and every widget under it keep per-widget style data, so
// fills, text colours and the slim scroll bars are set here instead, drawn
// exactly as the sheets drew them.

#include "ui/StyledLooks.h"

#include <QColor>
#include <QMargins>
#include <QPalette>

class QAbstractScrollArea;
class QProgressBar;
class QWidget;

namespace Ui {

// Gives the scroll bars of a scroll area, and of every scroll area inside it,
// the slim, quiet look (setSlimLook). Only the bars carry it,
// never the widgets in the area; those keep Qt's standard palette and, unless
// `standardFont` is false, font (useStandardLook), as they always have.
void slimScrollBars(QAbstractScrollArea *area, bool standardFont = true);

// Every scroll bar inside `root` (a window), now and made later, in the slim
// look; nothing else inside changes.
void slimScrollBarsWithin(QWidget *root);

// The widget and everything inside it take Qt's standard palette and font
// (the application's) instead of those an ancestor carries; palettes and
// fonts set inside it pass on to their children as usual. Section contents
// have always been drawn in them: the window's own palette and font reach
// only the window's frame.
void useStandardLook(QWidget *widget);

// Fills the widget's rectangle before it paints itself: with rounded corners
// of `radius` when both sides are at least twice the radius, square otherwise.
void paintFill(QWidget *widget, const QColor &fill, qreal radius = 0);
// The same with a colour of the widget's own palette, read when it paints.
void paintFill(QWidget *widget, QPalette::ColorRole role, qreal radius = 0);
// The same with a solid border of `borderWidth` in `border` drawn over the
// fill's edge, following the rounding; a frame (a label too) keeps the room
// the border and `padding` take inside it.
void paintFrame(QWidget *widget, const QColor &fill, const QColor &border, int borderWidth, qreal radius,
                const QMargins &padding = {});

// A scroll area (a text editor) drawn as a sheet with a fill, rounding,
// padding and a solid border draws it: no frame, the area filled with `fill`
// of its palette (NoRole: nothing) and rounded by `radius`, the border over
// the fill's edge, the viewport `padding` inside the border, left unfilled
// over a fill and filled as always without one. The area takes Qt's standard
// palette.
void roundedArea(QAbstractScrollArea *area, QPalette::ColorRole fill, qreal radius, const QMargins &padding,
                 const QColor &border = {}, int borderWidth = 0);

// The widget draws nothing of its own (a splitter's handle that only takes
// the mouse).
void paintNothing(QWidget *widget);

// The widget shows what lies behind it: a scroll area's or item view's
// viewport, or a line edit's field, fills nothing; a line edit without a frame
// is as tall as its text line. The widget and those inside it take Qt's
// standard palette, and its standard font unless it has a font of its own, as
// under a transparent style sheet.
void seeThrough(QWidget *widget);

// A progress bar drawn as a rounded track of `track` with the done part in
// `chunk` over it, rounded the same, and nothing else (no frame, no text).
void roundedProgress(QProgressBar *bar, const QColor &track, const QColor &chunk, qreal radius);

// The widget's text (and a line frame's line) in `color`.
void setTextColor(QWidget *widget, const QColor &color);

} // namespace Ui
