#pragma once

// Screens that put panes side by side stack them one above the other when
// their window gets too narrow for both, instead of letting them overlap.

class QBoxLayout;
class QSplitter;
class QWidget;

namespace Ui {

// Lays the panes of `split` side by side while the splitter is at least
// `sideBySideFrom` wide, and one above the other below that. Stacked panes
// give up their minimum and maximum widths and take the splitter's width.
// With `stackedPaneHeight`, stacked panes keep at least that height each, so
// a splitter inside a vertically scrolling page never squeezes them into
// bands too low to read.
void stackBelowWidth(QSplitter *split, int sideBySideFrom, int stackedPaneHeight = 0);

// The same for a row of a box layout: left to right while `host` has at
// least `sideBySideFrom` of room and its items' least widths side by side
// fit, top to bottom otherwise. The room is the host's width less what a
// page scrolling around it would have to scroll sideways to show.
void stackBelowWidth(QBoxLayout *row, QWidget *host, int sideBySideFrom = -1);

} // namespace Ui
