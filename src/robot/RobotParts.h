#pragma once

// Small pieces of the robot console: its colours, the capsule badge, the
// labelled switch and the material card the tabs sit on.

#include "robot/RobotLogic.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace Robot {

QColor toneColor(Tone tone);
// The robot's own magenta (its header icon).
QColor magenta();
// The colour with its own opacity multiplied by `opacity` (a translucent
// system colour "at 40 %").
QColor faded(QColor color, double opacity);
// A plain-text label (server text never becomes rich text).
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

// Text on a capsule of its own colour at 12 %.
class BadgeLabel : public QWidget {
    Q_OBJECT
public:
    BadgeLabel(const Badge &badge, QWidget *parent = nullptr);
    QString text() const { return m_badge.label; }
    QColor color() const { return toneColor(m_badge.tone); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Badge m_badge;
};

// A switch with its label on the left; checkable, toggled() on a click.
class LabelledSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit LabelledSwitch(const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Wrapped plain text cut after `maxLines` lines, the last one ending in "…".
class ClampedText : public QWidget {
    Q_OBJECT
public:
    ClampedText(const QString &text, const QFont &font, const QColor &color, int maxLines, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    // The lines drawn at a width (the last one elided when the text goes on).
    QStringList linesAt(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    int m_maxLines;
};

// A rounded rectangle on a fill, with the given inner margin.
class Surface : public QFrame {
    Q_OBJECT
public:
    Surface(qreal radius, QColor fill, QWidget *parent = nullptr);
    // The card of the tabs: the regular material, radius 12.
    static Surface *card(QWidget *parent = nullptr);
    // A tab's one card at the top of `pane` (the rest stays empty), and the
    // card's column: inner margin 14 and the given spacing.
    static Surface *paneCard(QWidget *pane, int spacing, QVBoxLayout *&column);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_fill;
};

} // namespace Robot
