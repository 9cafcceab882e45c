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

// A list acts on the row the user chose, and on no other: a list that opens
// or marks its current row (a dialog read, a chat, a report) must never find
// a row current that nobody chose. So, in every item view of the
// application:
// - only the left button reaches the rows: a right-click (or any other
//   button) neither selects a row nor makes it current; the menu it brings
//   up still comes, as its own event;
// - focus that arrives without a press (Tab, a closing menu giving the focus
//   back, the window coming forward) leaves a list with no current row as it
//   was; the first arrow key, j/k or a click chooses a row.
// Turns the rule on for the application (once; later calls do nothing).
void keepListsToTheUsersChoice();

} // namespace Ui
