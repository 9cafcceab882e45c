#pragma once

// A round badge of the client detail sheet: its colour at 16 % as the fill
// and, in that colour, either a text (the client's initials) or a symbol.

#include <QColor>
#include <QString>
#include <QWidget>

namespace LocalAI {

class TintedDisc : public QWidget {
public:
    enum class Shows { text, symbol };
    TintedDisc(Shows shows, QString value, QColor color, int diameter, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shows m_shows;
    QString m_value;
    QColor m_color;
};

} // namespace LocalAI
