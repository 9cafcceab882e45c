#pragma once

// What the main window shows above its sections: the overlay page (deal,
// client card, education page) until those screens arrive, the sheet host,
// the error banner and the command palette's slot.

#include "window/NavigationState.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace Ui {
class CardFrame;
}

namespace Window {

// An overlay page: its header with "Назад" and the page's title.
class OverlayPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    OverlayPlaceholderPage(const QString &symbol, const QString &title, QWidget *parent = nullptr);
    QString title() const { return m_title; }

signals:
    void back();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QString m_title;
};

// The top banner with Session.error: orange text with a warning symbol on a
// capsule. An empty text shows the symbol alone.
class ErrorBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTextWidth = 640;

    explicit ErrorBanner(QWidget *parent = nullptr);
    void setMessage(const std::optional<QString> &message);
    std::optional<QString> message() const { return m_message; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF textRect(const QSize &size) const;

    std::optional<QString> m_message;
};

// A window-modal sheet: a dimmed backdrop over the whole window and a card
// in the middle; Escape or the card's button closes it.
class SheetHost : public QWidget {
    Q_OBJECT
public:
    explicit SheetHost(QWidget *parent = nullptr);

    // Shows one sheet; `content` is placed in the card (the host owns it).
    void present(const QString &key, QWidget *content);
    void dismissSheet();
    QString currentKey() const { return m_key; }
    QWidget *content() const { return m_content; }

signals:
    // The user closed the sheet (its button, Escape).
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool holdsFocus(const QWidget *focused) const;
    void takeBackFocus();
    void focusSheet();
    bool ownWidth() const;
    void place();

    Ui::CardFrame *m_card;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_content;
    // The control of the sheet that last had the keyboard.
    QPointer<QWidget> m_inside;
    QSize m_preferred;
    QString m_key;
};

// A simple sheet body until the real sheets exist: symbol, title, a line of
// detail and "Готово".
QWidget *makePlaceholderSheet(const QString &symbol, const QString &title, const QString &detail,
                              std::function<void()> onDone);

// Where the command palette shows, centred over the window while it is open.
class PaletteSlot : public QWidget {
    Q_OBJECT
public:
    explicit PaletteSlot(QWidget *parent = nullptr);
    // Replaces the placeholder with the palette itself (the slot owns it).
    void setContent(QWidget *palette);
    QWidget *content() const { return m_palette; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_palette;
};

} // namespace Window
