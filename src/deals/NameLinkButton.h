#pragma once

// A borderless button of a text followed by a small "chevron.right".

#include <QAbstractButton>
#include <QColor>

namespace Deals {

class NameLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NameLinkButton(QWidget *parent = nullptr);
    void setTextColor(const QColor &color) { m_color = color; update(); }
    QSize sizeHint() const override;
    // The text as it shows: whole, or cut with "…" where the button is narrower.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace Deals
