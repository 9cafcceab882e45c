#pragma once

// Pieces every section shares: the title bar of a section (a large brand
// title, trailing controls, a divider), the count pill, and the bordered
// capsule switches.

#include "ui/HoverButton.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace Ui {

// The title in the 28-point bold brand font, a flexible space, the trailing
// controls; padded 20 left and right and 16 on top; a divider under it.
class SectionBar : public QWidget {
    Q_OBJECT
public:
    explicit SectionBar(const QString &title, QWidget *parent = nullptr);
    // Where trailing controls go, left to right.
    QHBoxLayout *trailing() const { return m_trailing; }
    QLabel *titleLabel() const { return m_title; }

private:
    QLabel *m_title;
    QHBoxLayout *m_trailing;
};

// A thin horizontal divider.
QWidget *makeDivider(QWidget *parent = nullptr);

// The count pill: the text in the callout font, bold, secondary colour, on a
// capsule of the quaternary fill.
class CountPill : public QWidget {
    Q_OBJECT
public:
    explicit CountPill(const QString &text = QString(), QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// A bordered capsule button with a symbol and a caption-font label, drawn in
// its accent colour while "on" and in the secondary colour while off.
class CapsuleSwitch : public HoverButton {
    Q_OBJECT
public:
    CapsuleSwitch(const QString &text, const QString &offSymbol, const QString &onSymbol, const QColor &accent,
                  QWidget *parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    QString symbol() const { return m_on ? m_onSymbol : m_offSymbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_offSymbol;
    QString m_onSymbol;
    QColor m_accent;
    bool m_on = false;
};

} // namespace Ui
