#pragma once

// Small pieces the deal screens share: the busy indicator, the orange
// warning line, a plain text label and a thin divider.

#include "ui/Theme.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace Deals {

// A running spinner (16, 24 or 32 points).
QWidget *busyIndicator(QWidget *parent = nullptr, int diameter = 24);
// The symbol "exclamationmark.triangle" and a text, both in orange; the text label is returned through `text`.
QWidget *warningLine(QLabel **text, bool centred, QWidget *parent = nullptr);
// A page with only the centred warning line in its middle (for a failed load).
QWidget *warningPage(QLabel **text, QWidget *parent);
QLabel *plainLabel(const QString &text, QWidget *parent = nullptr);
QWidget *divider(QWidget *parent = nullptr);
// A plain-text label in a text style, weight and colour.
QLabel *styledLabel(QWidget *parent, Ui::TextStyle style, QFont::Weight weight, const QColor &color,
                    const QString &text = QString());

} // namespace Deals
