#pragma once

// The toolbar's global search capsule: a magnifier, the text field bound to
// the shared client search text, and a clear button while there is text.
// The whole capsule also takes header buttons dropped onto it.

#include <QWidget>

class QLineEdit;

namespace Ui {
class IconButton;
}

namespace Window {

class SearchField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 390;

    explicit SearchField(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    Ui::IconButton *clearButton() const { return m_clear; }
    void setText(const QString &text);
    QString text() const;
    void setPlaceholder(const QString &text);
    // Shows the drop highlight while a header button hovers over it.
    void setDropHighlight(bool on);

signals:
    void textEdited(const QString &text);
    void submitted();
    void cleared();
    // A header button was dropped on the capsule; set `accepted` to take it.
    void tokenDropped(bool *accepted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QLineEdit *m_edit;
    Ui::IconButton *m_clear;
    bool m_dropHighlight = false;
};

} // namespace Window
