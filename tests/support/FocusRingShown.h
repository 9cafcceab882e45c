#pragma once

// Whether the kit's focus ring is painted around `control` in what `window`
// shows: its outer line runs along the control's top edge in the brand
// colour over most of the edge's middle half.

#include "ui/Theme.h"

#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace TestSupport {

inline bool showsRing(QWidget *window, QWidget *control)
{
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = control->mapTo(window, QPoint(0, 0));
    const QColor brand = Ui::Theme::brand();
    int brandish = 0;
    int counted = 0;
    for (int x = control->width() / 4; x < control->width() * 3 / 4; ++x) {
        if (!image.rect().contains(at.x() + x, at.y() + 1))
            continue;
        const QColor c = image.pixelColor(at.x() + x, at.y() + 1);
        ++counted;
        if (std::abs(c.red() - brand.red()) < 60 && std::abs(c.green() - brand.green()) < 60
            && std::abs(c.blue() - brand.blue()) < 50)
            ++brandish;
    }
    return counted > 0 && brandish * 10 >= counted * 8;
}

} // namespace TestSupport
