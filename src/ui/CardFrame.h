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
    // Space around the card's face taken by the shadow.
    static constexpr int kShadowMargin = 12;
    QRectF faceRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius = 14;
    bool m_shadow = true;
};

} // namespace Ui
