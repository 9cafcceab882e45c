#pragma once

// The clients section: the title bar with the deferred and favourites
// switches, the search label and the count pill; the table of clients with a
// heart on every row; the footnote. Choosing a row opens the client's card
// as the window's overlay page.

#include "records/Client.h"
#include "clients/ClientsListModel.h"
#include "clients/ClientsStore.h"
#include "nav/Navigator.h"
#include "nav/ViewState.h"

#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <optional>

class QLabel;
class QMenu;

namespace Ui {
class IconButton;
}

namespace Ui {
class CapsuleSwitch;
class CountPill;
}

namespace Clients {


// The italic hint beside a name: the nickname or a name guessed from the
// e-mail for a client without a last name, else the nickname in a paler tone.
struct NameHint {
    QString text;
    bool tertiary = false; // the paler tone (a client with a last name)
};
std::optional<NameHint> clientNameHint(const Models::AdminClient &client);

class ClientsRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where the heart of the name cell `cell` is drawn.
    QRect heartRect(const QRect &cell, const QFont &font, const ClientsTableModel &model, int row) const;
};

// The table: a press on a heart switches the favourite without choosing the row.
class ClientsTableView : public QTableView {
    Q_OBJECT
public:
    explicit ClientsTableView(QWidget *parent = nullptr);
    ClientsTableModel *clientsModel() const;
    // The heart of a row in viewport coordinates (empty when the row is not shown).
    QRect heartRect(int row) const;

signals:
    void heartClicked(const QString &clientId);
    // A press on the row that is already chosen (selection does not change).
    void chosenRowPressed(const QString &clientId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
};

class ClientsView : public QWidget {
    Q_OBJECT
public:
    // `fetch` empty: the service's client list.
    ClientsView(Session &session, Nav::Navigator &navigator, Nav::ClientsViewState &state,
                ClientsSection::ClientsCall fetch = {}, QWidget *parent = nullptr);

    ClientsSection &section() const { return *m_section; }
    ClientsTableView *table() const { return m_table; }
    Ui::CapsuleSwitch *deferredSwitch() const { return m_deferred; }
    Ui::CapsuleSwitch *favoritesSwitch() const { return m_favorites; }
    QLabel *searchLabel() const { return m_searchLabel; }
    Ui::IconButton *clearSearchButton() const { return m_clearSearch; }
    Ui::CountPill *countPill() const { return m_count; }
    // The menu of a row: the client's summary sheet with the local AI advice.
    QMenu *contextMenuFor(int row);

private:
    void reloadRows();
    void syncBar();
    void syncSelectionFromWindow();
    void selectionChangedByUser();

    Session &m_session;
    Nav::Navigator &m_navigator;
    ClientsSection *m_section;
    ClientsTableView *m_table;
    ClientsTableModel *m_model;
    Ui::CapsuleSwitch *m_deferred;
    Ui::CapsuleSwitch *m_favorites;
    QLabel *m_searchLabel;
    Ui::IconButton *m_clearSearch;
    Ui::CountPill *m_count;
    bool m_syncing = false;
};

} // namespace Clients
