#pragma once

// The highlight over a dialog while files are dragged onto it. Takes no clicks.

#include <QWidget>

namespace Inbox {

class DropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DropOverlay(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Inbox
