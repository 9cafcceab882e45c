#pragma once

// Small widget helpers the sections share: a plain-text label, a spinner
// that runs from the start, the refresh button of a screen's header, and the
// hairline between two panes.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

namespace Ui {

class IconButton;
class Spinner;

// A plain-text label (text from outside never becomes markup) in a font and colour.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

// A spinner that is running from the start.
Spinner *runningSpinner(int diameter, QWidget *parent);

// The round arrow that reloads a screen ("Обновить" as its tip and name).
IconButton *refreshButton(QWidget *parent);

// A vertical hairline in the separator colour between two panes.
QWidget *paneRule(QWidget *parent);

// A page that only shows a running spinner (20 pt) in its middle.
QWidget *spinnerPage(QWidget *parent);

} // namespace Ui
