#pragma once

// The base of the app's custom-painted buttons: it keeps track of whether
// the pointer is over it and whether it is held down, repaints when either
// changes, and shows a pointing hand. A subclass only paints.

#include <QAbstractButton>

namespace Ui {

class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverButton(QWidget *parent = nullptr);

    // The pointer is over the button (and the button is enabled).
    bool isHovered() const { return m_hovered; }
    // The button is held down by the mouse or the space bar.
    bool isPressedDown() const { return isDown(); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);

    bool m_hovered = false;
};

} // namespace Ui
