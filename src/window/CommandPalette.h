#pragma once

// The quick-open overlay of the staff main window (Ctrl+K): a search field,
// a grouped list of hits that the arrow keys and the mouse select, and a
// footer with the keys. Return or a click opens the selected hit: a client
// card, a payment's or unpaid item's sheet, a dialog, a section, or a page of
// the web administration in the browser. The search field keeps the focus
// the whole time; the arrows never move its caret.

#include "window/PaletteModel.h"
#include "window/PaletteSearch.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVariantAnimation;

namespace Ui {
class IconButton;
class Spinner;
}

class Session;

namespace Window {


// The grouped rows with their pinned headers.
class PaletteList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 22;
    static constexpr int kRowHeight = 42;
    static constexpr int kSpacing = 2;
    static constexpr int kPadding = 4;

    explicit PaletteList(QWidget *parent = nullptr);
    void setGroups(const QList<PaletteGroup> &groups, int selected);
    void setSelected(int selected, bool scroll);
    int contentHeight() const;
    // The row of a flat index in viewport coordinates (empty when there is none).
    QRect rowRect(int flatIndex) const;
    // The header title pinned at the top right now (empty when none is pinned).
    QString pinnedHeader() const;
    QSize sizeHint() const override;

signals:
    void rowClicked(int flatIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Item {
        bool header = false;
        QString title;    // header
        PaletteHit hit;   // row
        int index = 0;    // row: its flat index (the first flat hit with its id)
        int y = 0;
        int h = 0;
    };
    void relayout();
    void paintRow(QPainter &p, const Item &item, const QRect &r) const;
    void paintHeader(QPainter &p, const QString &title, const QRect &r) const;

    QList<Item> m_items;
    int m_selected = 0;
    int m_height = 0;
    QVariantAnimation *m_scrollAnimation;
};

class CommandPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 640;
    static constexpr int kCardMaxHeight = 520;
    static constexpr int kCardTop = 90;

    // `search` empty: the service's global search. `scheduler` null: the event loop's timers.
    explicit CommandPalette(Session &session, PaletteSearch::SearchCall search = {},
                            DelayScheduler *scheduler = nullptr, QWidget *parent = nullptr);

    // --- state ---
    QString query() const;
    int selected() const { return m_selected; }
    const QList<PaletteGroup> &sections() const { return m_groups; }
    const QList<PaletteHit> &flatHits() const { return m_flat; }
    PaletteSearch &search() const { return *m_search; }
    // The list is shown (else "Ничего не найдено").
    bool resultsShown() const;

    // --- operations ---
    void close();
    void moveUp();
    void moveDown();
    void openSelected();

    // --- parts ---
    QLineEdit *field() const { return m_field; }
    PaletteList *results() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    QWidget *card() const { return m_card; }
    QWidget *spinner() const;
    Ui::IconButton *clearButton() const { return m_clear; }

signals:
    void clientChosen(const Models::AdminClient &client);
    void paymentChosen(const Models::AdminPayment &payment);
    void unpaidChosen(const Models::AdminUnpaidItem &item);
    void threadChosen(const QString &threadId);
    void sectionChosen(Section section);
    // The palette closes itself (the host sets its flag to false).
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The focus moved somewhere else in the window while the palette shows.
    void focusMoved(QWidget *now);

    void onQueryChange(const QString &text);
    void rebuild();
    void place();
    void start();

    Session &m_session;
    PaletteIndex m_index;
    PaletteSearch *m_search;
    QList<PaletteGroup> m_groups;
    QList<PaletteHit> m_flat;
    int m_selected = 0;

    QWidget *m_card;
    QLineEdit *m_field;
    Ui::Spinner *m_spinner;
    Ui::IconButton *m_clear;
    QStackedWidget *m_stack;
    PaletteList *m_list;
    QLabel *m_empty;
    QWidget *m_fieldRow;
    QWidget *m_footer;
};

} // namespace Window
