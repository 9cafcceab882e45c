#pragma once

// A page of its own over the whole window (the sign-in screen, a placeholder
// after sign-in): the brand background, a soft tint of the brand colour
// fading towards the bottom, with one floating card in its centre.

#include <QWidget>

namespace Ui {

class CardFrame;

class BrandBackground : public QWidget {
    Q_OBJECT
public:
    explicit BrandBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Fills `owner` with the brand background and puts one floating card (radius
// 24) in its centre; `margin` around the card's cell, or the layout's own when
// -1. A window shorter or narrower than the card scrolls it up and down rather
// than squeezing it.
CardFrame *centredBrandCard(QWidget *owner, int margin = -1);

} // namespace Ui
