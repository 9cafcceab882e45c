#pragma once

// The clients section: the title bar with the deferred and favourites
// switches, the search label and the count pill; the table of clients with a
// heart on every row; the footnote. Choosing a row opens the client's card
// as the window's overlay page.

#include "records/Client.h"
#include "window/ClientsModel.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <optional>

class QLabel;

namespace Ui {
class IconButton;
}

namespace Window {

class CapsuleSwitch;
class CountPill;
class DashboardView;

// The rows of the table: the visible clients and which of them are favourites.
class ClientsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { nameColumn, contactColumn, ltvColumn, columnCount_ };

    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<Models::AdminClient> clients, QSet<QString> favoriteIds);
    const Models::AdminClient &client(int row) const { return m_clients.at(row); }
    bool isFavorite(int row) const { return m_favorites.contains(m_clients.at(row).id); }
    int rowOf(const QString &clientId) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<Models::AdminClient> m_clients;
    QSet<QString> m_favorites;
};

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

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
};

class ClientsView : public QWidget {
    Q_OBJECT
public:
    // `fetch` empty: the service's client list.
    explicit ClientsView(DashboardView &window, ClientsSection::ClientsCall fetch = {}, QWidget *parent = nullptr);

    ClientsSection &section() const { return *m_section; }
    ClientsTableView *table() const { return m_table; }
    CapsuleSwitch *deferredSwitch() const { return m_deferred; }
    CapsuleSwitch *favoritesSwitch() const { return m_favorites; }
    QLabel *searchLabel() const { return m_searchLabel; }
    Ui::IconButton *clearSearchButton() const { return m_clearSearch; }
    CountPill *countPill() const { return m_count; }

private:
    void reloadRows();
    void syncBar();
    void syncSelectionFromWindow();
    void selectionChangedByUser();

    DashboardView &m_window;
    ClientsSection *m_section;
    ClientsTableView *m_table;
    ClientsTableModel *m_model;
    CapsuleSwitch *m_deferred;
    CapsuleSwitch *m_favorites;
    QLabel *m_searchLabel;
    Ui::IconButton *m_clearSearch;
    CountPill *m_count;
    bool m_syncing = false;
};

} // namespace Window
