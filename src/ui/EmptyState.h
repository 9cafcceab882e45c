#pragma once

// The panel a list or screen shows when it has nothing to show: a symbol on
// a soft disc, a title, an optional secondary line and an optional action,
// centred in the space it is given. Texts are shown as plain text, so a
// server's text never turns into markup.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;

namespace Ui {

class EmptyState : public QWidget {
    Q_OBJECT
public:
    // `symbol` is a name of the icon registry ("tray", "magnifyingglass", ...).
    explicit EmptyState(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    void setTitle(const QString &title);
    QString title() const;
    // The secondary line under the title; empty hides it.
    void setMessage(const QString &message);
    QString message() const;
    // A button under the texts that runs `action` when clicked; an empty
    // text or no action hides it.
    void setAction(const QString &text, std::function<void()> action);
    void clearAction() { setAction(QString(), {}); }
    QAbstractButton *actionButton() const;
    // The colour of the symbol and its disc (the brand colour by default).
    void setTint(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_tint;
    QWidget *m_disc;
    QLabel *m_title;
    QLabel *m_message;
    QAbstractButton *m_button;
    std::function<void()> m_action;
};

} // namespace Ui
