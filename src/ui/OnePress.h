#pragma once

// One press, one act. Quick presses at one point (within the platform's
// double-click time and distance) are one press: after a row's button acted,
// a reload may have moved another row under the pointer before the user's
// second click arrives, and that click must not act on the new row.
//
// So the later presses of such a burst reach only the widget that took the
// first press, and in a list (an item view) only while the first press's row
// is under the pointer; anything else swallows them. Qt turns the second
// press into a double-click event, which a button takes as a second press:
// a button never gets it, so a double click on a button is one click. A text
// field or a list row that took the first press still gets its double click
// (a word selected, a row opened).
//
// The rule watches the whole application; the kit turns it on with its style,
// so every window drawn by the kit (all of this client's) follows it.

namespace Ui {

// Turns the rule on for the application (once; later calls do nothing).
void keepQuickPressesToOne();

} // namespace Ui
