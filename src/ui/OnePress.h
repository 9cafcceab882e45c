#pragma once

// One press, one act. Quick presses at one point (within the platform's
// double-click time and distance) are one press: after a row's button acted,
// a reload may have moved another row under the pointer before the user's
// second click arrives, and that click must not act on the new row.
//
// So the later presses of such a burst (the double click and any press after
// it) reach only the widget that took the first press, and only where more
// than one click means something: in a list (an item view) while the first
// press's row is under the pointer (a double click opens the row), in a text
// field (a word, a line selected). A button, or anything else that acts on a
// click, takes the whole burst as its one click. A later press that goes
// nowhere is swallowed, and so is its release.
//
// The rule watches the whole application; the kit turns it on with its style,
// so every window drawn by the kit (all of this client's) follows it.

namespace Ui {

// Turns the rule on for the application (once; later calls do nothing).
void keepQuickPressesToOne();

} // namespace Ui
