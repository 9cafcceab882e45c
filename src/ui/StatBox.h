#pragma once

// A summary box of a section's header: the title in small capitals over a
// large coloured value, on a rounded card outlined in the value's colour.

#include <QColor>
#include <QWidget>

class QLabel;

namespace Ui {

class StatBox : public QWidget {
    Q_OBJECT
public:
    // `valuePixels`: the value's font size (it shrinks to 0.6 of it to fit).
    StatBox(const QString &title, const QColor &color, int valuePixels, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const;
    QString title() const { return m_title; }

    // As wide as the value at its full size needs; at least what it needs at
    // 0.6 of that size.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitValue();
    QSize sizeFor(double scale) const;

    QString m_title;
    QColor m_color;
    int m_valuePixels;
    QLabel *m_titleLabel;
    QLabel *m_valueLabel;
};

} // namespace Ui
