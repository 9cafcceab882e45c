#pragma once

// Runs now what a page's changes have asked its layouts to do later: the
// parts a layout is to show, then the layouts asked for, and those they ask
// for in turn, until none is left. A page that changes (parts come, go,
// grow) then paints once, laid out, instead of showing half-placed parts
// until the event loop gets round to them.

class QWidget;

namespace Student {

void layOutPending(QWidget *page);

} // namespace Student
