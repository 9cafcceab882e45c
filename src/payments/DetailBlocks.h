#pragma once

// The pieces both detail sheets are made of: a titled block on a quiet
// rounded background, a label/value row, and the sheet's scrolling frame
// with its "Закрыть" button.

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>

class QVBoxLayout;
class QLabel;

namespace Payments {

class DetailBlock : public QFrame {
    Q_OBJECT
public:
    // An empty title gives a block without a heading.
    DetailBlock(const QString &title, int padding, int spacing, QWidget *parent = nullptr);
    QVBoxLayout *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVBoxLayout *m_content;
};

// Label on the left, value on the right (selectable); nothing for an absent or empty value.
QWidget *detailRow(const QString &label, const std::optional<QString> &value, const QColor &color, bool bold,
                   QWidget *parent);

// The sheet frame: a title bar with "Закрыть" and a scrolling column (spacing 16, padding 20).
class DetailSheetFrame : public QWidget {
    Q_OBJECT
public:
    DetailSheetFrame(const QString &title, std::function<void()> close, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }
    void close() { if (m_close) m_close(); }

private:
    QVBoxLayout *m_column;
    std::function<void()> m_close;
};

} // namespace Payments
