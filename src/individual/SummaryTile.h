#pragma once

// One summary tile of the individual-support section: a symbol in the tile's
// colour, the value in large digits and the title under it.

#include <QColor>
#include <QWidget>

namespace Individual {

class SummaryTile : public QWidget {
    Q_OBJECT
public:
    SummaryTile(const QString &title, const QString &symbol, const QColor &color, QWidget *parent = nullptr);
    void setValue(int value);
    int value() const { return m_value; }
    QString title() const { return m_title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_symbol;
    QColor m_color;
    int m_value = 0;
};

} // namespace Individual
