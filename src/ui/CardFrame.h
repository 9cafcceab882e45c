#pragma once

// A card: rounded corners, a soft shadow and a hairline edge on the surface
// colour. Lay out children in it as in any QFrame; the margins leave room
// for the shadow.

#include <QFrame>

namespace Ui {

class CardFrame : public QFrame {
    Q_OBJECT
public:
    explicit CardFrame(QWidget *parent = nullptr);

    void setRadius(qreal radius);
    void setShadow(bool shadow);
    // A card standing alone over a page (the sign-in card): a wider, deeper
    // shadow.
    void setFloating(bool floating);
    // The room around the face that the shadow takes: a layout in the card
    // keeps its content this far inside the card's edges, and more.
    QMargins shadowMargins() const;
    // Space around the card's face taken by the shadow.
    static constexpr int kShadowMargin = 12;
    QRectF faceRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius = 14;
    bool m_shadow = true;
    bool m_floating = false;
};

} // namespace Ui
