#pragma once

// The drawn pieces every communications-centre card shares: the status dot,
// the number tile, the card frame (clickable when asked), link buttons and
// one-line labels.

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <functional>

class QVBoxLayout;
class QGridLayout;

namespace Comms {

class CommsDot : public QWidget {
    Q_OBJECT
public:
    CommsDot(const QString &level, int size, QWidget *parent = nullptr);
    const QString &level() const { return m_level; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_level;
};

// A card: control background, radius 14, a hairline of the primary colour at
// 0.08. Its vertical layout holds the content `padding` from the edges. With
// an action, a click anywhere on it (gaps included) runs it.
class CommsCard : public QFrame {
    Q_OBJECT
public:
    CommsCard(int padding, int spacing, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }
    void setOnClick(std::function<void()> action);
    // A widget kept over the top-trailing corner, `inset` from both edges.
    void setCornerWidget(QWidget *widget, int inset);
    // No taller than it needs; with wrapped text, what its lines need at its width.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVBoxLayout *m_column;
    int m_hintedHeight = -1;
    QWidget *m_corner = nullptr;
    int m_cornerInset = 0;
    std::function<void()> m_onClick;
};

// The value (17 bold, fixed digits) over its label (10, secondary); the hint as tooltip.
QWidget *commsStat(qint64 value, const QString &label, const QString &hint = QString(), QWidget *parent = nullptr);
// A plain-text label; `oneLine` elides instead of wrapping.
QLabel *commsLabel(const QString &text, const QFont &font, const QColor &color, bool wrap = false,
                   QWidget *parent = nullptr);
// Sets the text of a label made by commsLabel (elided ones keep eliding).
void setCommsLabelText(QLabel *label, const QString &text);
// A flat button drawn as a link.
QPushButton *commsLink(const QString &title, const QFont &font, std::function<void()> action,
                       QWidget *parent = nullptr);
// A flat icon button.
QPushButton *commsIconButton(const QString &symbol, int size, const QColor &color, const QString &help,
                             std::function<void()> action, QWidget *parent = nullptr);
// A full-width separator line.
QFrame *commsDivider(QWidget *parent = nullptr);
QColor commsPrimary(double alpha);

} // namespace Comms

namespace Comms {

// A grid whose column count follows the width: every column at least
// `minColumn` wide, `gap` between columns and rows.
class CommsGrid : public QWidget {
    Q_OBJECT
public:
    CommsGrid(int minColumn, int gap, QWidget *parent = nullptr);
    void addCard(QWidget *card);
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout(int width);
    int m_minColumn;
    int m_gap;
    int m_columns = 0;
    QList<QWidget *> m_cards;
    QGridLayout *m_grid;
};

} // namespace Comms
