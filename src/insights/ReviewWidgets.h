#pragma once

// Small pieces of the AI review card: plain-text labels, buttons in the
// card's two styles, and the clearing of a rebuilt block.

#include "ui/Theme.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>

class QLayout;

namespace Insights {

QColor reviewAccent(); // sRGB 130, 90, 170
QColor reviewBrand();  // sRGB 61, 37, 137

// Server and AI text: always plain, optionally selectable, wrapping.
QLabel *plainLabel(const QString &text, Ui::TextStyle style, const QColor &color, QWidget *parent,
                   bool selectable = false, QFont::Weight weight = QFont::Normal);
// A bordered button (filled with `tint` when prominent).
QPushButton *reviewButton(const QString &text, const QString &symbol, const QColor &tint, bool prominent,
                          QWidget *parent);
void clearReviewLayout(QLayout *layout);

} // namespace Insights
