#pragma once

// A read-only block of plain text that wraps at word boundaries and, where a
// single word is wider than the line (a long link, a run of letters), inside
// that word, so every character shows at any width. Its height follows its
// width; it never scrolls by itself and never asks for more width than it has.
// Rich text set on it (setHtml) may carry links: with links accessible by the
// mouse, a click on one reports it.

#include <QTextEdit>

namespace Ui {

class WrappedText : public QTextEdit {
    Q_OBJECT
public:
    // `lineGap`: extra points between lines.
    WrappedText(const QString &text, const QFont &font, const QColor &color, qreal lineGap = 0,
                bool selectable = true, QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    // Asks for the width its text takes on one line, up to `widest` (a
    // bubble that is as wide as its message); 0: for the width it has.
    void setWidest(int widest);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A link of rich text was clicked (with links accessible by the mouse).
    void linkActivated(const QString &href);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_widest = 0;
    mutable int m_naturalWidth = -1;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};

} // namespace Ui
