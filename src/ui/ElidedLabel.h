#pragma once

// A one-line plain-text label that shortens its text with "…" when it gets
// narrower than the text, and shows the whole text as its tooltip then.

#include <QLabel>

namespace Ui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }
    // The least width it may be narrowed to.
    void setMinimumTextWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_full;
    int m_minWidth = 24;
};

} // namespace Ui
