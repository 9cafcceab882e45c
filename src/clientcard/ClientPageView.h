#pragma once

// The full client card: the header, then a progress indicator until the
// client's record arrives, then the two columns of cards (side by side when
// the content area is wider than 720, stacked otherwise). One view shows one
// client for its whole life; its load starts when it is first shown.

#include "records/Client.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;
class QStackedLayout;
class QBoxLayout;

namespace ClientCard {

class ClientCardStore;
class ClientHeader;
class ActivityColumn;
class FactsColumn;

class ClientPageView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> back;
        std::function<void(QString)> openThread; // with the dialog id for the inbox
        std::function<void(QString)> openDeal;
    };
    using TokenSource = std::function<QString()>;

    static constexpr int kWideLayoutAbove = 720;

    ClientPageView(Models::AdminClient client, TokenSource token, Actions actions, QWidget *parent = nullptr);
    ~ClientPageView() override;

    ClientCardStore &store() const { return *m_store; }
    ClientHeader *header() const { return m_header; }
    ActivityColumn *activityColumn() const { return m_activity; }
    FactsColumn *factsColumn() const { return m_facts; }
    QScrollArea *scrollArea() const { return m_scroll; }
    bool isWideLayout() const { return m_wide; }
    bool showsProgress() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncContent();
    void arrangeColumns(int width);

    ClientCardStore *m_store = nullptr;
    Actions m_actions;
    ClientHeader *m_header = nullptr;
    QStackedLayout *m_content = nullptr;
    QWidget *m_progress = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_contentHost = nullptr;
    QWidget *m_columnsHost = nullptr;
    QBoxLayout *m_columns = nullptr;
    ActivityColumn *m_activity = nullptr;
    FactsColumn *m_facts = nullptr;
    bool m_wide = true;
    bool m_loadStarted = false;
};

} // namespace ClientCard
