/*
 * Puts the client page together: it owns the store, sets the header above a content area, and
 * shows there either a spinner or a scrolling pair of columns. The first show starts the load; the
 * store's signals then switch between spinner and columns. A resize of the content area chooses
 * whether the columns stand side by side or one under the other.
 */
#include "clientcard/ClientPageView.h"

#include "base/Launch.h"
#include "clientcard/ActivityColumn.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/ClientHeader.h"
#include "clientcard/FactsColumn.h"
#include "ui/Spinner.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace ClientCard {

// The store is created before the header and the columns because they all take a reference to it
// and share its state.
ClientPageView::ClientPageView(Models::AdminClient client, TokenSource token, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_store(new ClientCardStore(std::move(client), std::move(token), this))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("clientPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Ui::Theme::windowBackground());
    setPalette(pal);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_header = new ClientHeader(*m_store, m_actions.back, this);
    page->addWidget(m_header);
    page->addWidget(divider(this));

    auto *contentHost = new QWidget(this);
    m_content = new QStackedLayout(contentHost);
    page->addWidget(contentHost, 1);

    m_progress = new QWidget(contentHost);
    auto *progressLayout = new QVBoxLayout(m_progress);
    auto *spinner = new Ui::Spinner(28, m_progress);
    spinner->setAccessibleName(QStringLiteral("Загрузка"));
    spinner->setRunning(true);
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_content->addWidget(m_progress);

    m_scroll = new QScrollArea(contentHost);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always present keeps the viewport width steady when the content grows or
    // shrinks, so the columns do not jump sideways.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    m_columnsHost = new QWidget;
    m_columnsHost->setAutoFillBackground(false);
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, m_columnsHost);
    m_columns->setContentsMargins(16, 16, 16, 16);
    m_columns->setSpacing(14);
    m_activity = new ActivityColumn(*m_store, m_actions.openThread, m_columnsHost);
    m_facts = new FactsColumn(*m_store, m_actions.openDeal, m_columnsHost);
    m_scroll->setWidget(m_columnsHost);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The arrangement follows the width of the whole content area, the scroll
    // bar included, not the viewport left beside the bar.
    m_contentHost = contentHost;
    m_contentHost->installEventFilter(this);
    m_content->addWidget(m_scroll);
    // Gives the columns a first arrangement before any resize has come. The layout is still empty,
    // so the early return in arrangeColumns() cannot skip it.
    arrangeColumns(1440);

    connect(m_store, &ClientCardStore::loadingChanged, this, &ClientPageView::syncContent);
    connect(m_store, &ClientCardStore::bundleChanged, this, &ClientPageView::syncContent);
    syncContent();
}

ClientPageView::~ClientPageView() = default;

bool ClientPageView::showsProgress() const
{
    return m_content->currentWidget() == m_progress;
}

// Loads once per page: hiding and showing it again does not reload, which is left to the refresh
// button. The flag is set before the launch so that a show event arriving during it starts
// nothing.
void ClientPageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loadStarted) {
        m_loadStarted = true;
        Lumera::launch(m_store->load(), "client card load");
    }
}

// The spinner appears only while there is no record to show. A refresh keeps the old card in view,
// and a first load that ends without a record still uncovers the columns.
void ClientPageView::syncContent()
{
    const bool progress = m_store->isLoading() && !m_store->bundle();
    m_content->setCurrentWidget(progress ? m_progress : static_cast<QWidget *>(m_scroll));
}

bool ClientPageView::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches the resize and passes the event on, so the host still handles it itself.
    if (watched == m_contentHost && event->type() == QEvent::Resize)
        arrangeColumns(static_cast<QResizeEvent *>(event)->size().width());
    return QWidget::eventFilter(watched, event);
}

void ClientPageView::arrangeColumns(int width)
{
    const bool wide = width > kWideLayoutAbove;
    // Rebuilds only when the width crosses the limit, not at every pixel of a drag. A width
    // exactly at the limit counts as narrow.
    if (wide == m_wide && m_columns->count() > 0)
        return;
    m_wide = wide;
    // Deletes only the layout items, including the stretch of the narrow form; both columns
    // survive as children of the host and are added again below.
    while (m_columns->count() > 0)
        delete m_columns->takeAt(0);
    if (wide) {
        m_columns->setDirection(QBoxLayout::LeftToRight);
        m_facts->setFixedWidth(340);
        m_columns->addWidget(m_activity, 1, Qt::AlignTop);
        m_columns->addWidget(m_facts, 0, Qt::AlignTop);
    } else {
        m_columns->setDirection(QBoxLayout::TopToBottom);
        // Undoes the fixed width of the wide form, which had set minimum and maximum both to 340;
        // otherwise the facts would stay that narrow when stacked.
        m_facts->setMinimumWidth(0);
        m_facts->setMaximumWidth(QWIDGETSIZE_MAX);
        m_columns->addWidget(m_facts);
        m_columns->addWidget(m_activity);
        m_columns->addStretch(1);
    }
    // Lay the columns out now: the scroll area sizes the host right after.
    m_columns->activate();
}

} // namespace ClientCard
