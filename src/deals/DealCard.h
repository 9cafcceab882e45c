#pragma once

// The frame every card of the deal page shares: a title line (symbol and
// text), 12 points of inset, the text-background colour in a rounded
// rectangle with a hairline outline. Content goes into body(), 8 points apart.

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace Deals {

class DealCard : public QWidget {
    Q_OBJECT
public:
    DealCard(const QString &symbol, const QString &title, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    QVBoxLayout *body() const { return m_body; }

    // Removes and deletes every widget and layout of `layout`.
    static void clear(QLayout *layout);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QVBoxLayout *m_body;
};

} // namespace Deals
