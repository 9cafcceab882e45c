/*
 * Lays out the sales page once and then only refreshes its contents. The constructor builds a
 * scrolling column of two cards, a caption, an empty note and a product table, subscribes to the
 * session's payment and period signals, and calls refresh() for the first fill. Each refresh()
 * reads the session again, has SalesLogic compute the figures, and writes them into the existing
 * widgets and the table model. Data flows one way: nothing here changes the session, which is held
 * by reference and must outlive the view.
 */
#include "sales/SalesView.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "ui/CardParts.h"
#include "sales/ProductRowsModel.h"
#include "sales/SalesLogic.h"
#include "sales/StatCard.h"
#include "shell/Session.h"
#include "ui/Theme.h"

#include "ui/FlowLayout.h"
#include "ui/Looks.h"
#include "ui/StyledLooks.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace Sales {

using Ui::textLabel;

SalesView::SalesView(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Ui::slimScrollBars(scroll);
    outer->addWidget(scroll);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    QLabel *title = textLabel(QStringLiteral("Продажи"), Ui::roundedTitleFont(), Ui::Theme::brand());
    column->addWidget(title);

    // The two cards wrap onto two lines in a narrow window.
    auto *cards = new Ui::FlowLayout(nullptr, 14, 14);
    // Only the colours matter at this point; refresh() sets title, value and subtitle of both
    // cards.
    m_today = new SectionStatCard(QStringLiteral("Сегодня"), QString(), QString(), Ui::Theme::brand());
    m_period = new SectionStatCard(QString(), QString(), QString(), Ui::Theme::secondaryText());
    cards->addWidget(m_today);
    cards->addWidget(m_period);
    column->addLayout(cards);

    m_caption = textLabel(QString(), Ui::Theme::font(Ui::TextStyle::headline), Ui::Theme::primaryText());
    m_caption->setContentsMargins(0, 6, 0, 0);
    column->addWidget(m_caption);
    m_empty = textLabel(QStringLiteral("Нет оплат за период"), Ui::Theme::font(Ui::TextStyle::body),
                        Ui::Theme::secondaryText());
    column->addWidget(m_empty);

    m_model = new ProductRowsModel(this);
    // Created without a parent: the layout hands the table to the page when it is added below.
    m_table = new QTableView;
    m_table->setModel(m_model);
    m_table->setFont(Ui::Theme::monospacedDigits(Ui::Theme::font(Ui::TextStyle::body)));
    m_table->verticalHeader()->hide();
    // Must match the 30 per row in productTableHeight(), or the fixed height set in refresh()
    // would cut rows off or leave a gap.
    m_table->verticalHeader()->setDefaultSectionSize(30);
    // The first column takes the width the other two leave, so the table fits without a horizontal
    // scroll bar, which is switched off below; text that is too long is elided.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The order comes from productBreakdown(), largest sum first, so header clicks and the view's
    // own sorting stay off.
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setSortingEnabled(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Ui::setItemViewLook(m_table);
    column->addWidget(m_table);
    column->addStretch(1);

    connect(&m_session, &Session::paymentsChanged, this, &SalesView::refresh);
    connect(&m_session, &Session::periodChanged, this, &SalesView::refresh);
    // Must come last: refresh() touches the labels, the table and the model, so all of them have
    // to exist.
    refresh();
}

void SalesView::refresh()
{
    const QList<Models::AdminPayment> &payments = m_session.payments();
    const QString periodTitle = rawValue(m_session.period());
    // The clock is read once, so both cards describe the same moment.
    const SectionFigures f = sectionFigures(payments, Lumera::now());
    m_today->set(QStringLiteral("Сегодня"), Lumera::rub(f.today.sum), paymentsCountText(f.today.count));
    m_period->set(QStringLiteral("За период (") + periodTitle + QStringLiteral(")"), Lumera::rub(f.period.sum),
                  paymentsCountText(f.period.count));
    m_caption->setText(QStringLiteral("По продуктам (") + periodTitle + QStringLiteral(")"));

    QList<ProductRow> rows = productBreakdown(payments);
    // Judged by the product rows, not by the payment list: productBreakdown() skips unsuccessful
    // payments, so a list holding only those shows the note instead of the table.
    const bool empty = rows.isEmpty();
    m_empty->setVisible(empty);
    m_table->setVisible(!empty);
    // The size has to be read before the rows are moved into the model on the next line.
    m_table->setFixedHeight(productTableHeight(int(rows.size())));
    m_model->setRows(std::move(rows));
}

QString SalesView::captionText() const
{
    return m_caption->text();
}

bool SalesView::emptyShown() const
{
    // isHidden() tells whether the note itself was hidden, so the answer is right even before the
    // window is on screen; isVisible() would be false until then.
    return !m_empty->isHidden();
}

} // namespace Sales
