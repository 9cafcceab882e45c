#pragma once

// What a user has set on a screen's widgets, kept while the screen's widget
// tree is dropped and restored on the rebuilt tree: scroll positions, typed
// filter texts, the chosen one of exclusive buttons, segments and combo
// entries, tabs and the selected rows of item views. Widgets are told apart by their path from
// the root (object names where given, else class and place among siblings),
// so a tree built again by the same code finds its values.
//
// Values a rebuilt screen cannot take yet (a scroll range or rows that come
// with its data) wait for it: they are applied as the data arrives, for a few
// seconds at most, and never over a scroll or selection the user has made
// meanwhile.

#include <QVariantHash>

class QWidget;

namespace Ui {

QVariantHash captureKeptState(const QWidget *root);
void restoreKeptState(QWidget *root, const QVariantHash &state);

} // namespace Ui
