#pragma once

// The "Индивидуальные" section: five summary tiles, a three-way filter and
// one card per client of individual support; a click on a card opens the
// client. Loads when shown without rows and on "Обновить".

#include "records/Client.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QListView;
class QStackedWidget;
class Session;

namespace Ui {
class IconButton;
}

namespace Individual {

class IndividualStore;
class IndividualListModel;
class SummaryTile;

class IndividualClientsView : public QWidget {
    Q_OBJECT
public:
    explicit IndividualClientsView(Session &session, QWidget *parent = nullptr);

    IndividualStore &store() { return *m_store; }
    QListView *list() const { return m_list; }
    QList<SummaryTile *> tiles() const { return m_tiles; }
    QString emptyTextShown() const;

signals:
    void openClient(const Models::AdminClient &client);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    void render();

    IndividualStore *m_store;
    IndividualListModel *m_model;
    QButtonGroup *m_filters = nullptr;
    Ui::IconButton *m_refresh = nullptr;
    QList<SummaryTile *> m_tiles;
    QStackedWidget *m_listArea = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace Individual
