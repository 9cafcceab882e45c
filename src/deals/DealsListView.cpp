/*
 * Builds the deals screen from top to bottom and keeps it in step with the store. Clicks and
 * typing go to the store, whose changed and queryChanged signals lead back to render(), which
 * copies its state into the widgets. The stacked area shows a spinner, an error, the list or an
 * empty text. Loading waits for the first show event, and a click on a row leaves as openDeal with
 * the deal's id.
 */
#include "deals/DealsListView.h"

#include "base/Launch.h"
#include "deals/DealRowDelegate.h"
#include "deals/DealStatus.h"
#include "deals/DealsListModel.h"
#include "deals/DealsListStore.h"
#include "deals/DealsWidgets.h"
#include "ui/StyledLooks.h"
#include "ui/FlowLayout.h"
#include "ui/Buttons.h"
#include "ui/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListView>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Deals {

namespace {
// Indexes into m_content, so the order must match the addWidget calls in the constructor: spinner
// 0, warning 1, list 2, empty text 3.
enum Page { spinnerPage, errorPage, listPage, emptyPage };
}

DealsListView::DealsListView(const QString &token, QWidget *parent)
    : QWidget(parent), m_store(new DealsListStore(token, this)), m_model(new DealsListModel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildChips());
    // A reload after a deal changed elsewhere that failed: the list stays,
    // and this line says so, with a retry.
    m_reloadFailed = new QWidget(this);
    m_reloadFailed->setObjectName(QStringLiteral("dealsReloadFailed"));
    auto *failedRow = new QHBoxLayout(m_reloadFailed);
    failedRow->setContentsMargins(16, 0, 16, 8);
    failedRow->setSpacing(8);
    failedRow->addWidget(warningLine(&m_reloadFailedText, false, m_reloadFailed), 1);
    auto *again = new QPushButton(QStringLiteral("Повторить"), m_reloadFailed);
    again->setObjectName(QStringLiteral("dealsReloadRetry"));
    again->setCursor(Qt::PointingHandCursor);
    again->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    Ui::setButtonRole(again, Ui::ButtonRole::plain);
    // Once the retry begins, loadPage clears the reload error and emits changed, so render() hides
    // this line until the next failure.
    connect(again, &QPushButton::clicked, this, [this] {
        if (!m_store->loading())
            Lumera::launch(m_store->reloadKeepingList(), "deals list reload again");
    });
    failedRow->addWidget(again, 0, Qt::AlignVCenter);
    m_reloadFailed->hide();
    column->addWidget(m_reloadFailed);
    column->addWidget(divider(this));

    m_content = new QStackedWidget(this);
    auto *spinnerHost = new QWidget(m_content);
    auto *spinnerLayout = new QVBoxLayout(spinnerHost);
    spinnerLayout->addWidget(busyIndicator(spinnerHost), 0, Qt::AlignCenter);
    m_content->addWidget(spinnerHost);

    m_content->addWidget(warningPage(&m_errorText, m_content));

    m_list = new QListView(m_content);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DealRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    // The view measures one row and uses that size for the rest, so the delegate must give every
    // row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit openDeal(m_model->rowAt(index.row()).id);
    });
    m_content->addWidget(m_list);

    auto *empty = plainLabel(QStringLiteral("Сделок нет"), m_content);
    empty->setAlignment(Qt::AlignCenter);
    QPalette pal = empty->palette();
    pal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    empty->setPalette(pal);
    m_content->addWidget(empty);
    column->addWidget(m_content, 1);

    connect(m_store, &DealsListStore::changed, this, &DealsListView::render);
    connect(m_store, &DealsListStore::queryChanged, this, &DealsListView::render);
    // The store starts with loading true and no items, so this first call shows the spinner before
    // any load has run. It needs every widget above to exist.
    render();
}

QWidget *DealsListView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    auto *title = plainLabel(QStringLiteral("Сделки"), header);
    title->setFont(Ui::Theme::font(Ui::TextStyle::title2, QFont::Bold));
    row->addWidget(title);
    m_total = plainLabel(QString(), header);
    m_total->setFont(Ui::Theme::font(Ui::TextStyle::callout));
    QPalette pal = m_total->palette();
    pal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    m_total->setPalette(pal);
    row->addWidget(m_total);
    row->addStretch();
    m_search = new QLineEdit(header);
    Ui::setFieldLook(m_search, Ui::fieldLook());
    m_search->setPlaceholderText(QStringLiteral("Поиск: клиент, продукт, номер…"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(260);
    m_search->setMinimumWidth(120);
    // setQuery ignores an unchanged text, so the setText in render() cannot loop back through this
    // signal.
    connect(m_search, &QLineEdit::textChanged, m_store, &DealsListStore::setQuery);
    row->addWidget(m_search);
    m_refresh = new Ui::IconButton(QStringLiteral("arrow.clockwise"), header);
    m_refresh->setToolTip(QStringLiteral("Обновить"));
    m_refresh->setFixedSize(28, 28);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        if (!m_store->loading())
            Lumera::launch(m_store->load(), "deals list refresh");
    });
    row->addWidget(m_refresh);
    return header;
}

QWidget *DealsListView::buildChips()
{
    // The chips wrap onto a second line rather than leave the window.
    auto *strip = new QWidget(this);
    auto *row = new Ui::FlowLayout(strip, 6, 6);
    row->setContentsMargins(16, 0, 16, 8);
    m_chips = new QButtonGroup(this);
    m_chips->setExclusive(true);
    const auto &filters = listFilters();
    for (int i = 0; i < filters.size(); ++i) {
        auto *chip = new Ui::CapsuleChip(filters[i].label, strip);
        chip->setCheckable(true);
        chip->setFont(Ui::Theme::font(Ui::TextStyle::caption));
        // The button id is the filter's index, by which render() finds the chip again.
        m_chips->addButton(chip, i);
        row->addWidget(chip);
        const QString key = filters[i].key;
        // clicked, unlike toggled, does not fire on the setChecked in render(), and it does fire
        // on the chip already chosen, which then reloads.
        connect(chip, &QAbstractButton::clicked, this, [this, key] { m_store->selectFilter(key); });
    }
    return strip;
}

void DealsListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows keep the loaded list. There is no loading() test here: the store reports loading
    // from its construction, so such a test would hold the first load back.
    if (!m_started) {
        m_started = true;
        Lumera::launch(m_store->load(), "deals list first load");
    }
}

void DealsListView::render()
{
    // The total comes with the loaded page and ignores the search: with 340 deals it reads 340
    // while at most 100 rows are loaded.
    m_total->setVisible(m_store->total() >= 1);
    m_total->setText(QString::number(m_store->total()));
    m_refresh->setEnabled(!m_store->loading());
    const auto &filters = listFilters();
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i].key == m_store->statusFilter())
            m_chips->button(i)->setChecked(true);
    // Setting an equal text would still move the cursor to the end while the user types.
    if (m_search->text() != m_store->query())
        m_search->setText(m_store->query());

    const QList<Api::DealListItem> rows = m_store->filtered();
    m_model->setRows(rows);
    m_reloadFailed->setVisible(m_store->reloadError().has_value());
    if (m_store->reloadError())
        m_reloadFailedText->setText(*m_store->reloadError());
    // Tests items() and not the filtered rows: during a reload with 100 deals loaded and none
    // matching the search, the empty text stays instead of the spinner.
    if (m_store->loading() && m_store->items().isEmpty())
        m_content->setCurrentIndex(spinnerPage);
    else if (m_store->error()) {
        // A failed load() keeps the old items in the store, so the error must be tested before the
        // rows, or the old list would cover it.
        m_errorText->setText(*m_store->error());
        m_content->setCurrentIndex(errorPage);
    } else if (!rows.isEmpty())
        m_content->setCurrentIndex(listPage);
    else
        m_content->setCurrentIndex(emptyPage);
}

} // namespace Deals
