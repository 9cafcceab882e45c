/*
 * Runs the payments page: a header with tabs, filters and search over one feed that shows either
 * paid or unpaid rows. What the user chose lives in the window's view state, not in the widgets,
 * so changes are written there first and the header and rows are then made from it. Session
 * signals mark caches stale and queue one rebuild; while the page is hidden they just leave flags
 * for the next show. The view is also the FeedActions its cards call, passing their clicks on to
 * the navigator, the lead model or a sheet.
 */
#include "payments/PaymentsView.h"

#include "base/Clock.h"
#include "base/Config.h"
#include "base/Launch.h"
#include "nav/Navigator.h"
#include "nav/SectionRegistry.h"
#include "nav/ViewState.h"
#include "payments/CardKit.h"
#include "payments/FeedRows.h"
#include "payments/HeaderParts.h"
#include "payments/LazyFeed.h"
#include "payments/LeadActionModel.h"
#include "payments/LeadActionSheet.h"
#include "payments/NyufaDetailSheet.h"
#include "payments/PaymentCard.h"
#include "payments/UnpaidCard.h"
#include "platform/ExternalUrl.h"
#include "shell/Session.h"
#include "ui/NarrowLayout.h"
#include "ui/PeriodChips.h"
#include "ui/RefreshControl.h"
#include "ui/Theme.h"
#include "ui/Looks.h"
#include "ui/StyledLooks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

namespace {

// A range of 0 to 0 makes Qt show a busy bar without a percentage. An empty label gives the bar
// alone. The box starts hidden, and syncLoadingState() picks the one the feed shows.
QWidget *loadingIndicator(const QString &label, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 0, 16, 0);
    col->setSpacing(6);
    auto *bar = new QProgressBar(box);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    col->addWidget(bar);
    if (!label.isEmpty()) {
        auto *text = new QLabel(label, box);
        text->setAlignment(Qt::AlignCenter);
        Ui::setTextColor(text, Theme::secondaryText());
        col->addWidget(text);
    }
    box->hide();
    return box;
}

} // namespace

// The order matters: the layout must exist before buildHeader(), which adds to it, and the header
// goes in before the feed to stand above it. The feed and both loading boxes must exist before
// rebuildRows() at the end uses them. Session, navigator and state are references and must outlive
// the view.
PaymentsView::PaymentsView(Session &session, Nav::Navigator &navigator, Nav::PaymentsViewState &state, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_navigator(navigator)
    , m_state(state)
    , m_leadModel(new LeadActionModel(session, this))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    buildHeader();
    m_feed = new LazyFeed([this](const FeedRow &row, QWidget *parent) { return makeRow(row, parent); }, this);
    // Tab stops on the feed itself too (the arrows scroll it then).
    Ui::markKeyboardFocus(m_feed, 8);
    m_feed->setObjectName(QStringLiteral("paymentsFeed"));
    m_feed->setRebind([this](QWidget *widget, const FeedRow &was, const FeedRow &now) {
        return renumberRow(widget, was, now);
    });
    col->addWidget(m_feed, 1);
    m_paidLoading = loadingIndicator(QStringLiteral("Загрузка продаж…"), this);
    m_unpaidLoading = loadingIndicator(QString(), this);

    connect(&m_session, &Session::paymentsChanged, this, [this] {
        // All three caches describe the old list. Kept searches hold positions in it, so they
        // would pick wrong payments from a new one. The index is just marked, and is built again
        // when a filter next needs it.
        m_paidIndexStale = true;
        m_paidOrder = PaidOrder(); // lets the old list go
        m_paidSearches.clear();
        listChanged();
    });
    // The busy flags (the general one also turns on and off with every
    // dialog reload) only decide the loading indicator and the count pill.
    connect(&m_session, &Session::paymentsLoadingChanged, this, &PaymentsView::syncLoadingState);
    connect(&m_session, &Session::loadingChanged, this, &PaymentsView::syncLoadingState);
    connect(&m_session, &Session::loadStatesChanged, this, &PaymentsView::syncLoadingState);
    connect(&m_session, &Session::unpaidChanged, this, [this] {
        m_unpaidIndexStale = true;
        // Hidden, the page does no work: one flag asks for new rows, the other for new cards. Two
        // are needed because a paid row can stay the same while the journey drawn on its card has
        // changed.
        if (!isVisible()) {
            m_rowsStale = true;
            m_visibleStale = true;
            return;
        }
        syncHeader();
        scheduleRebuild();
        // The journeys, key badges and points of visible cards come from the unpaid items.
        QTimer::singleShot(0, m_feed, &LazyFeed::rebuildVisible);
    });
    // The view state names the leads whose sheets are open, as the model does.
    connect(m_leadModel, &LeadActionModel::targetsChanged, this, [this] {
        // This handler only clears targets; openLeadAction() is what sets them.
        if (!m_leadModel->taskTarget())
            m_state.taskTarget.reset();
        if (!m_leadModel->noteTarget())
            m_state.noteTarget.reset();
    });
    syncHeader();
    rebuildRows();
}

// A parent is the sign that the sheet host took a sheet over and will delete it. A sheet without
// one has no other owner, so it would leak here.
PaymentsView::~PaymentsView()
{
    // A sheet the window never took over is still ours.
    for (QWidget *sheet : {static_cast<QWidget *>(m_leadSheet.data()), static_cast<QWidget *>(m_nyufaSheet.data())})
        if (sheet && !sheet->parent())
            delete sheet;
}

LeadActionSheet *PaymentsView::leadSheet() const { return m_leadSheet.data(); }
NyufaDetailSheet *PaymentsView::nyufaSheet() const { return m_nyufaSheet.data(); }

namespace {
// Narrower than this, the refresh line stands under the title and tabs.
constexpr int kTitleRowFrom = 640;
} // namespace

// Both tabs' filter rows are built once and kept side by side in one layout; syncHeader() shows
// the one that belongs to the tab. Titles, counts and the search text are also filled in there.
void PaymentsView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *col = new QVBoxLayout(header);
    col->setContentsMargins(0, 16, 0, 0);
    col->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(20, 0, 20, 0);
    titleRow->setSpacing(10);
    auto *titleAndTabs = new QHBoxLayout;
    titleAndTabs->setSpacing(10);
    titleAndTabs->addWidget(sectionHeader(QStringLiteral("Оплаты"), header));
    m_tabs = new TabSwitch(header);
    connect(m_tabs, &TabSwitch::tabClicked, this, &PaymentsView::setTab);
    titleAndTabs->addWidget(m_tabs);
    titleAndTabs->addStretch(1);
    titleRow->addLayout(titleAndTabs, 1);
    m_refresh = new Ui::RefreshControl(m_session, header);
    titleRow->addWidget(m_refresh);
    col->addLayout(titleRow);
    // The refresh line moves under the title and tabs when the three don't
    // fit on one line.
    Ui::stackBelowWidth(titleRow, header, kTitleRowFrom);

    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(20, 0, 20, 0);
    filterRow->setSpacing(8);
    m_paidFilters = new QWidget(header);
    auto *paid = new QHBoxLayout(m_paidFilters);
    paid->setContentsMargins(0, 0, 0, 0);
    paid->setSpacing(8);
    paid->addWidget(new Ui::PeriodChipsRow(m_session, m_paidFilters));
    m_count = new CountPill(m_paidFilters);
    m_count->setObjectName(QStringLiteral("paymentsCount"));
    paid->addWidget(m_count);
    paid->addStretch(1);
    filterRow->addWidget(m_paidFilters, 1);

    m_unpaidFilters = new QScrollArea(header);
    auto *scroll = static_cast<QScrollArea *>(m_unpaidFilters);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *chipsBox = new QWidget(scroll);
    auto *chips = new QHBoxLayout(chipsBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // An empty list still yields the chips themselves, so the buttons can be made before data
    // arrives. syncHeader() later matches them by position, which requires the same chips in the
    // same order for any list.
    for (const SourceChip &chip : Payments::sourceChips({})) {
        auto *button = new SourceChipButton(chip.key, resolve(sourceColor(chip.key)), chipsBox);
        connect(button, &QAbstractButton::clicked, this, [this, key = chip.key] { setUnpaidFilter(key); });
        chips->addWidget(button);
        m_chips.append(button);
    }
    chips->addStretch(1);
    scroll->setWidget(chipsBox);
    // setWidget() turns the fill on: the header's background shows through.
    chipsBox->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area would otherwise take a height of its own. With both scroll bars off, its
    // height follows the chips, plus 2 pixels.
    scroll->setFixedHeight(chipsBox->sizeHint().height() + 2);
    filterRow->addWidget(m_unpaidFilters, 1);
    col->addLayout(filterRow);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(20, 0, 20, 0);
    searchRow->addStretch(1);
    m_search = new FeedSearchField(header);
    m_search->setMinimumWidth(260);
    connect(m_search, &FeedSearchField::textEdited, this, &PaymentsView::setQuery);
    searchRow->addWidget(m_search);
    col->addLayout(searchRow);

    auto *line = new QFrame(header);
    line->setFixedHeight(1);
    Ui::paintFill(line, Theme::separator());
    col->addWidget(line);
    // The cast relies on the constructor having installed a QVBoxLayout already.
    static_cast<QVBoxLayout *>(layout())->addWidget(header);
}

PaymentsTab PaymentsView::tab() const { return m_state.paymentsTab; }

// Shows what the session already holds for the new tab, then announces and starts a reload, so the
// switch does not wait for the network. Choosing the current tab again does nothing, not even a
// reload.
void PaymentsView::setTab(PaymentsTab tab)
{
    if (m_state.paymentsTab == tab)
        return;
    m_state.paymentsTab = tab;
    syncHeader();
    rebuildRows();
    emit reloadStarted(tab);
    if (tab == PaymentsTab::unpaid)
        Lumera::launch(m_session.reloadUnpaid(), "payments tab: unpaid reload");
    else
        Lumera::launch(m_session.reloadPayments(true), "payments tab: payments reload");
}

// Rebuilds at once, not through the queue, so the feed keeps up with typing. The comparison also
// ends the round trip should the field report back the text set here.
void PaymentsView::setQuery(const QString &query)
{
    if (m_state.payQuery == query)
        return;
    m_state.payQuery = query;
    m_search->setText(query);
    rebuildRows();
}

// The header is synced too, because the chosen chip has to be marked there.
void PaymentsView::setUnpaidFilter(const QString &key)
{
    if (m_state.unpaidFilter == key)
        return;
    m_state.unpaidFilter = key;
    syncHeader();
    rebuildRows();
}

// The header stays hidden until rebuildRows() gives it to the feed, which happens at once if its
// tab is showing. A null header is allowed.
void PaymentsView::setPaidHeader(QWidget *header)
{
    m_paidHeader = header;
    if (header)
        header->hide();
    rebuildRows();
}

void PaymentsView::setUnpaidHeader(QWidget *header)
{
    m_unpaidHeader = header;
    if (header)
        header->hide();
    rebuildRows();
}

void PaymentsView::setForeignOnly(bool on)
{
    // The revenue block may have stored the value already: rebuild whatever the state held.
    m_state.foreignOnly = on;
    rebuildRows();
}

// The layout changes how cards look, not which rows exist, so the visible cards are remade and the
// row list is kept.
void PaymentsView::payLayoutChanged()
{
    m_feed->rebuildVisible();
}

// Copies the view state into the header widgets. Chip counts are taken from the whole unpaid list,
// so neither the search nor the foreign-only switch changes them.
void PaymentsView::syncHeader()
{
    const bool paid = m_state.paymentsTab == PaymentsTab::paid;
    m_tabs->setTab(m_state.paymentsTab);
    m_paidFilters->setVisible(paid);
    m_unpaidFilters->setVisible(!paid);
    const auto chips = Payments::sourceChips(m_session.unpaid());
    for (int i = 0; i < chips.size() && i < m_chips.size(); ++i)
        m_chips[i]->setChip(chips[i].title, chips[i].count, m_state.unpaidFilter == chips[i].key);
    m_search->setText(m_state.payQuery);
}

// Several changes in a row cost one rebuild: while hidden they set the same flag, while visible
// they share one queued call.
void PaymentsView::listChanged()
{
    if (!isVisible()) {
        m_rowsStale = true;
        return;
    }
    scheduleRebuild();
}

void PaymentsView::showEvent(QShowEvent *event)
{
    // Shown again: what changed meanwhile is made once, before it paints.
    if (m_rowsStale) {
        syncHeader();
        rebuildRows();
    }
    // This comes after the rows, so the cards are remade from the new list and not from the old
    // one.
    if (m_visibleStale) {
        m_visibleStale = false;
        m_feed->rebuildVisible();
    }
    QWidget::showEvent(event);
}

// Sets the count pill and the loading box from the session's flags and the results of the last
// rebuildRows(). It makes no rows, so it is cheap enough to run on each busy signal.
void PaymentsView::syncLoadingState()
{
    if (m_rowsStale)
        return; // made with the rows when the page shows again
    const bool paid = m_state.paymentsTab == PaymentsTab::paid;
    const QList<Models::AdminPayment> &payments = m_session.payments();
    // The payments are not known yet: the first load of this account, or a
    // period without a cached list that is loading.
    const bool paymentsUnknown = payments.isEmpty() && (m_session.paymentsLoading() || !m_session.paymentsLoaded());
    // An empty list counts as a real 0 only once it is loaded and no load is running. A list with
    // payments keeps its number during a reload. An unknown one shows the failure text if the load
    // failed and none is running, else the loading text.
    if (!paymentsUnknown)
        m_count->setText(QString::number(m_paidCount));
    else if (m_session.paymentsFailed() && !m_session.paymentsLoading())
        m_count->setText(countFailedText());
    else
        m_count->setText(countLoadingText());
    // The paid tab looks at the whole list, so a search without hits shows no loading box. The
    // unpaid tab looks at what is left after filtering.
    QWidget *placeholder = nullptr;
    if (paid && payments.isEmpty() && m_session.paymentsLoading())
        placeholder = m_paidLoading;
    else if (!paid && m_unpaidShownEmpty && m_session.loading())
        placeholder = m_unpaidLoading;
    (paid ? m_unpaidLoading : m_paidLoading)->hide();
    m_feed->setPlaceholder(placeholder);
}

// Joins requests made in the same turn of the event loop into one rebuild.
void PaymentsView::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a request made during the rebuild queues another one and is
        // not lost.
        m_rebuildQueued = false;
        rebuildRows();
    });
}

// Makes the current tab's rows from the session and the view state and gives them to the feed. It
// can be called at any time after construction; expensive helpers are kept between calls and
// renewed when the list behind them has changed.
void PaymentsView::rebuildRows()
{
    // Must be cleared first: syncLoadingState() at the end returns early while it is set.
    m_rowsStale = false;
    ++m_rowBuilds;
    const bool paid = m_state.paymentsTab == PaymentsTab::paid;
    QWidget *header = paid ? m_paidHeader.data() : m_unpaidHeader.data();
    QWidget *other = paid ? m_unpaidHeader.data() : m_paidHeader.data();
    if (other)
        other->hide();
    m_feed->setHeader(header);
    if (paid) {
        const bool filtering = !m_state.payQuery.isEmpty() || m_state.foreignOnly;
        if (filtering && m_paidIndexStale) {
            m_paidIndex = SearchIndex(m_session.payments());
            m_paidIndexStale = false;
        }
        // The index is built on the first search, not on the first show.
        const QList<Models::AdminPayment> &payments = m_session.payments();
        // The order depends on the list alone, so typing in the search or expanding a card reuses
        // it.
        if (!m_paidOrder.isFor(payments))
            m_paidOrder = PaidOrder(payments);
        qsizetype count = payments.size();
        QList<FeedRow> rows;
        if (filtering) {
            const QList<qsizetype> positions = paidHits(payments);
            count = positions.size();
            rows = m_paidOrder.rows(positions, m_state.expandedRows);
        } else {
            rows = m_paidOrder.rows(m_state.expandedRows);
        }
        // Counts payments, not feed rows, since the rows can also hold day dividers.
        m_paidCount = count;
        m_feed->setRows(std::move(rows));
    } else {
        const bool filtering = !m_state.payQuery.isEmpty() || m_state.foreignOnly;
        if (filtering && m_unpaidIndexStale) {
            m_unpaidIndex = SearchIndex(m_session.unpaid());
            m_unpaidIndexStale = false;
        }
        // Without a search or foreign-only an empty index is passed. The source chip alone does
        // not count as filtering here, so choosing one does not cause the index to be built.
        const auto filtered = filteredUnpaid(m_session.unpaid(), filtering ? m_unpaidIndex : SearchIndex(),
                                             m_state.payQuery, m_state.foreignOnly, m_state.unpaidFilter);
        m_unpaidShownEmpty = filtered.isEmpty();
        m_feed->setRows(unpaidRows(filtered, m_state.expandedRows));
    }
    // Comes last because it reads the paid count and the unpaid emptiness set above.
    syncLoadingState();
}

// Returns the positions of matching payments, reusing recent searches where it can. An exact
// repeat costs no search; a query that narrows a kept one is checked against that one's hits
// alone; otherwise the whole list is searched. The kept positions are valid for the current list,
// which is why a payments change clears them.
QList<qsizetype> PaymentsView::paidHits(const QList<Models::AdminPayment> &payments)
{
    const QString &query = m_state.payQuery;
    const bool foreignOnly = m_state.foreignOnly;
    // The newest kept search this one repeats, else the newest it narrows.
    qsizetype same = -1, narrowed = -1;
    // Goes from newest to oldest and does not stop at a narrowing match, because an older exact
    // one is better. With "a" and "an" kept, in that order, and "a" typed again, the loop passes
    // "an" and ends on the exact "a". Searches with the other foreign-only value are skipped.
    for (qsizetype i = m_paidSearches.size() - 1; i >= 0 && same < 0; --i) {
        const PaidSearch &kept = m_paidSearches.at(i);
        if (kept.foreignOnly != foreignOnly)
            continue;
        if (kept.query == query)
            same = i;
        else if (narrowed < 0 && searchNarrows(kept.query, query))
            narrowed = i;
    }
    QList<qsizetype> hits;
    if (same >= 0) {
        // The entry is taken out here and appended again below, so a repeated search becomes the
        // newest and is not stored twice.
        hits = m_paidSearches.takeAt(same).hits;
    } else if (narrowed >= 0) {
        hits = matchingPaymentsWithin(payments, m_paidIndex, query, foreignOnly, m_paidSearches.at(narrowed).hits);
    } else {
        hits = matchingPayments(payments, m_paidIndex, query, foreignOnly);
    }
    m_paidSearches.append(PaidSearch{query, foreignOnly, hits});
    // One entry is added per call, so removing one, the oldest, is enough to keep the limit.
    if (m_paidSearches.size() > kKeptSearches)
        m_paidSearches.removeFirst();
    return hits;
}

// Called by the feed when it needs a widget for a row. The row's kind decides which pointer is
// read, so a payment row must carry a payment and an unpaid row an item. The last line covers a
// value outside the enum, so the feed still gets a widget.
QWidget *PaymentsView::makeRow(const FeedRow &row, QWidget *parent)
{
    switch (row.kind) {
    case FeedRow::Kind::divider:
        return new DayDivider(row.day, now(), parent);
    case FeedRow::Kind::payment:
        return new PaymentCard(*row.payment, row.number, row.expanded, *this, parent);
    case FeedRow::Kind::unpaid:
        return new UnpaidCard(*row.item, row.number, row.expanded, *this, parent);
    }
    return new QWidget(parent);
}

bool PaymentsView::renumberRow(QWidget *widget, const FeedRow &was, const FeedRow &now)
{
    // A search that keeps another set of a day's cards moves their numbers
    // only: the card keeps its widgets and shows its new number.
    FeedRow renumbered = was;
    // Gives the old row the new number and compares: equality proves that nothing else differs.
    // The same payment going from 5 to 3 passes; if it was also expanded meanwhile, the rows
    // differ and the answer is false.
    renumbered.number = now.number;
    if (!(renumbered == now))
        return false;
    auto *disc = widget->findChild<GradientDisc *>(kCardNumberName);
    if (!disc)
        return false;
    disc->setNumber(now.number);
    return true;
}

void PaymentsView::toggleExpanded(const QString &key)
{
    if (m_state.expandedRows.contains(key))
        m_state.expandedRows.remove(key);
    else
        m_state.expandedRows.insert(key);
    // Rebuilt after the click that asked for it has finished with its widget.
    scheduleRebuild();
}

// These three pass a card's click straight to the navigator; the view keeps nothing about what was
// opened.
void PaymentsView::showPayment(const Models::AdminPayment &payment) { m_navigator.showPayment(payment); }
void PaymentsView::showUnpaid(const Models::AdminUnpaidItem &item) { m_navigator.showUnpaid(item); }
void PaymentsView::openClient(const Models::AdminClient &client) { m_navigator.openClient(client); }

// Opens a task or note sheet for a lead. The sheet is made without a parent, so it belongs to this
// view until the window's host takes it over.
void PaymentsView::openLeadAction(const Models::AdminUnpaidItem &item, LeadActionKind kind)
{
    // The model goes first: a targetsChanged signal from it clears state targets it does not hold,
    // so the state is written afterwards.
    m_leadModel->open(item, kind);
    if (kind == LeadActionKind::task)
        m_state.taskTarget = item;
    else
        m_state.noteTarget = item;
    // The close callback captures the navigator and not this view, so it does not depend on the
    // view still being there.
    Nav::Navigator *nav = &m_navigator;
    auto *sheet = new LeadActionSheet(*m_leadModel, item, kind, [nav] { nav->closeSheet(); });
    dropUntaken(m_leadSheet);
    m_leadSheet = sheet;
    // Closed by Escape or by the window while its lead is still open: as
    // "Отмена", unless another sheet took its place.
    connect(sheet, &LeadActionSheet::closed, this, [this, sheet] {
        // If a newer sheet is already in m_leadSheet, the open target belongs to that one, and
        // cancelling for the old sheet would end the wrong action.
        if (m_leadSheet == sheet && (m_leadModel->taskTarget() || m_leadModel->noteTarget()))
            m_leadModel->cancel();
    });
    presentSheet(sheet);
}

// Replaces the robot's sheet in the same way as a lead sheet, but there is no model behind it, so
// closing needs no clean-up.
void PaymentsView::showNyufa(const NyufaInfo &info)
{
    Nav::Navigator *nav = &m_navigator;
    auto *sheet = new NyufaDetailSheet(info, [nav] { nav->closeSheet(); });
    dropUntaken(m_nyufaSheet);
    m_nyufaSheet = sheet;
    presentSheet(sheet);
}

// The window's sheet host takes the sheet over and deletes it when it
// closes; each sheet replaces the one shown before.
void PaymentsView::presentSheet(QWidget *sheet)
{
    Nav::SheetRequest request;
    request.kind = Nav::Sheet::own;
    // The serial gives each request an id of its own: after "payments:4" comes "payments:5", even
    // for the same client.
    request.id = QStringLiteral("payments:%1").arg(++m_sheetSerial);
    // The widget already exists, so the request just hands it out. The guarded pointer yields null
    // if the sheet was deleted before the host asked.
    request.make = [made = QPointer<QWidget>(sheet)]() -> QWidget * { return made.data(); };
    m_navigator.showSheet(request);
}

// An earlier sheet the window never took over goes; one it took over goes
// when the next sheet replaces it.
void PaymentsView::dropUntaken(QWidget *old)
{
    // deleteLater() and not delete, since the call may come from a handler still running inside
    // that sheet.
    if (old && !old->parent())
        old->deleteLater();
}

void PaymentsView::openWebPage(const QString &path)
{
    // Only a path of the service's own site.
    if (!path.startsWith(QLatin1Char('/')))
        return;
    // The two parts are joined as they stand, with the path bringing the slash. An empty path has
    // already been turned away above.
    const QUrl url(Lumera::Config::instance().baseURL + path);
    if (url.isValid())
        Platform::openExternal(url);
}

// These answer from the live state, session and application clock at each call, so a card built
// later sees current values. The list is a reference into the session, not a copy.
QString PaymentsView::payLayout() const { return m_state.payLayoutRaw(); }
const QList<Models::AdminUnpaidItem> &PaymentsView::unpaid() const { return m_session.unpaid(); }
QDateTime PaymentsView::now() const { return Lumera::now(); }

} // namespace Payments
