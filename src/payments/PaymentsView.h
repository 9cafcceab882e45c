#pragma once

// The payments section "Оплаты": the header (title, tab switch, refresh
// line, period chips or source chips, the count pill, the search field) over the chosen
// feed, laid out by Moscow day. Every state change rebuilds the rows; the
// list builds widgets only for what is on screen.

#include "payments/FeedActions.h"
#include "payments/FeedRows.h"
#include "payments/FeedRules.h"

#include <QPointer>
#include <QWidget>

class Session;
class QHBoxLayout;
class QLabel;
class QStackedLayout;

namespace Nav {
class Navigator;
class PaymentsViewState;
} // namespace Nav

namespace Ui {
class RefreshControl;
}

namespace Payments {

class CountPill;
class FeedSearchField;
class LazyFeed;
class LeadActionModel;
class LeadActionSheet;
class NyufaDetailSheet;
class SourceChipButton;
class TabSwitch;

class PaymentsView : public QWidget, public FeedActions {
    Q_OBJECT
public:
    PaymentsView(Session &session, Nav::Navigator &navigator, Nav::PaymentsViewState &state, QWidget *parent = nullptr);
    ~PaymentsView() override;

    // The revenue block and the unpaid money block over the two feeds (built elsewhere).
    void setPaidHeader(QWidget *header);
    void setUnpaidHeader(QWidget *header);
    QWidget *paidHeader() const { return m_paidHeader.data(); }
    QWidget *unpaidHeader() const { return m_unpaidHeader.data(); }

    // The foreign-only filter of both feeds.
    void setForeignOnly(bool on);
    // The stored payment layout changed: the cards on screen are built again.
    void payLayoutChanged();

    PaymentsTab tab() const;
    void setTab(PaymentsTab tab);   // as the tab switch does (reloads that feed)
    void setQuery(const QString &query);
    void setUnpaidFilter(const QString &key);

    LazyFeed *feed() const { return m_feed; }
    TabSwitch *tabSwitch() const { return m_tabs; }
    FeedSearchField *searchField() const { return m_search; }
    CountPill *countPill() const { return m_count; }
    Ui::RefreshControl *refreshControl() const { return m_refresh; }
    QList<SourceChipButton *> sourceChips() const { return m_chips; }
    LeadActionModel &leadActions() const { return *m_leadModel; }
    LeadActionSheet *leadSheet() const;
    NyufaDetailSheet *nyufaSheet() const;

    // FeedActions
    void toggleExpanded(const QString &key) override;
    void showPayment(const Models::AdminPayment &payment) override;
    void showUnpaid(const Models::AdminUnpaidItem &item) override;
    void openClient(const Models::AdminClient &client) override;
    void openLeadAction(const Models::AdminUnpaidItem &item, LeadActionKind kind) override;
    void showNyufa(const NyufaInfo &info) override;
    void openWebPage(const QString &path) override;
    QString payLayout() const override;
    const QList<Models::AdminUnpaidItem> &unpaid() const override;
    QDateTime now() const override;

    // How often the feed's rows were made from the lists (tests count them:
    // a hidden page makes none, a busy flag of another list causes none).
    int rowBuilds() const { return m_rowBuilds; }
    // The count pill's text while the payments it would count are not known.
    static QString countLoadingText() { return QStringLiteral("…"); }
    static QString countFailedText() { return QStringLiteral("—"); }

signals:
    // A reload this view started (tests count them).
    void reloadStarted(PaymentsTab tab);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader();
    void syncHeader();
    void rebuildRows();
    void scheduleRebuild();
    // A list the feed shows changed: rebuilt now if shown, else when shown again.
    void listChanged();
    // The loading indicator and the count pill follow the busy flags and
    // what has loaded, without making the rows again.
    void syncLoadingState();
    QWidget *makeRow(const struct FeedRow &row, QWidget *parent);
    bool renumberRow(QWidget *widget, const struct FeedRow &was, const struct FeedRow &now);
    void presentSheet(QWidget *sheet);
    static void dropUntaken(QWidget *old);

    Session &m_session;
    Nav::Navigator &m_navigator;
    Nav::PaymentsViewState &m_state;
    LeadActionModel *m_leadModel = nullptr;

    TabSwitch *m_tabs = nullptr;
    Ui::RefreshControl *m_refresh = nullptr;
    QWidget *m_paidFilters = nullptr;
    QWidget *m_unpaidFilters = nullptr;
    CountPill *m_count = nullptr;
    QList<SourceChipButton *> m_chips;
    FeedSearchField *m_search = nullptr;
    LazyFeed *m_feed = nullptr;
    QPointer<QWidget> m_paidHeader;
    QPointer<QWidget> m_unpaidHeader;
    QWidget *m_paidLoading = nullptr;
    QWidget *m_unpaidLoading = nullptr;
    QPointer<LeadActionSheet> m_leadSheet;
    QPointer<NyufaDetailSheet> m_nyufaSheet;
    int m_sheetSerial = 0;
    bool m_rebuildQueued = false;
    bool m_rowsStale = false;        // a list changed while the page was hidden
    bool m_visibleStale = false;     // the unpaid items the cards read changed while hidden
    int m_rowBuilds = 0;
    qsizetype m_paidCount = 0;       // the paid feed's number of payments, as last built
    bool m_unpaidShownEmpty = false; // the unpaid feed, as last built, had no item
    PaidOrder m_paidOrder;   // the session's payments in feed order, made on their first show
    SearchIndex m_paidIndex;
    // The paid feed's last searches and their hits (positions in the
    // session's list), newest last: a search text typed again (a letter
    // taken back) takes its hits as they were, one that narrows a search
    // looks at that search's hits only. Dropped with the list.
    struct PaidSearch {
        QString query;
        bool foreignOnly = false;
        QList<qsizetype> hits;
    };
    static constexpr qsizetype kKeptSearches = 8;
    QList<PaidSearch> m_paidSearches;
    QList<qsizetype> paidHits(const QList<Models::AdminPayment> &payments);
    SearchIndex m_unpaidIndex;
    bool m_paidIndexStale = true;
    bool m_unpaidIndexStale = true;
};

} // namespace Payments
