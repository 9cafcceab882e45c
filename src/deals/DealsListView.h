#pragma once

// The "Сделки" section: the newest deals, narrowed by a status chip and a
// local search; a click on a row asks to open that deal's page.

#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QButtonGroup;

namespace Ui {
class IconButton;
}

namespace Deals {

class DealsListStore;
class DealsListModel;

class DealsListView : public QWidget {
    Q_OBJECT
public:
    explicit DealsListView(const QString &token, QWidget *parent = nullptr);

    DealsListStore &store() { return *m_store; }
    QListView *list() const { return m_list; }
    // The line of a failed reload over a kept list.
    QWidget *reloadFailedLine() const { return m_reloadFailed; }

signals:
    void openDeal(const QString &dealId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QWidget *buildHeader();
    QWidget *buildChips();

    DealsListStore *m_store;
    DealsListModel *m_model;
    QLabel *m_total = nullptr;
    QLineEdit *m_search = nullptr;
    Ui::IconButton *m_refresh = nullptr;
    QButtonGroup *m_chips = nullptr;
    QStackedWidget *m_content = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_reloadFailed = nullptr;
    QLabel *m_reloadFailedText = nullptr;
    QListView *m_list = nullptr;
    bool m_started = false;
};

} // namespace Deals
