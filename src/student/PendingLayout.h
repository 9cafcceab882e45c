#pragma once

// Runs the layouts that changes of a page have asked for, now, and those they
// ask for in turn, until none is left: a page that changes (parts come, go,
// grow) then paints once, laid out, instead of showing half-placed parts
// until the event loop gets round to laying them out.

class QWidget;

namespace Student {

void layOutPending();

// Shows `widget` now, as a layout would do later: laid out at once, it takes
// its room in the same pass as the rest.
void showInLayout(QWidget *widget);

} // namespace Student
