#pragma once

// Where Qt's raster engine does the parts of a fill it hands out.
//
// Qt 6.4 cuts every fill of 96 spans or more (a translucent hairline down a
// window, a gradient, any antialiased shape taller than a few rows), and
// every larger image scaling or conversion, into pieces, starts each piece
// on the global thread pool and waits for all of them. A piece is a few
// microseconds of work; starting it wakes a pool thread. Painting the
// payments section once woke about 50, and on a busy machine the GUI thread
// stood still until each woken thread got a core: the first paint of a
// start waited 5 to 10 ms for them. Later Qt versions can be told to keep
// the pieces on the painting thread (QT_NO_GUI_THREADPOOL); this does the
// same for this Qt: a task started on the global pool from the GUI thread
// runs there at once, inside start(), which is how Qt runs such a piece when
// no pool is there. The pixels are the same. The project's own work never
// uses the global pool (it has its own, Lumera::workerPool()), so what runs
// here is only what Qt starts there and waits for at once.

namespace Lumera {

// From now on (on), or no longer (off): tasks started on the global pool from
// the GUI thread run there, inside start(). Called at the start of main() by
// the program and by every benchmark and probe that paints, as the program does.
void keepFillsOnGuiThread(bool on = true);

// How many tasks ran on the GUI thread that way (for tests).
long fillsKeptOnGuiThread();

} // namespace Lumera
