/*
 * Shows one deal as a page and redraws it from the DealPageModel it creates. The constructor
 * builds the header, a stack of three pages and the six cards; after that both model signals lead
 * to render(), which reads the model afresh and picks the page to show. User actions go the other
 * way, as calls on the model started through Lumera::launch. Loading begins with the first show
 * event, not in the constructor. Separately, arrange() moves the same card objects between one and
 * two columns as the content area is resized.
 */
#include "deals/DealPageView.h"

#include "base/Launch.h"
#include "deals/DealClientCard.h"
#include "deals/DealCommentsCard.h"
#include "deals/DealItemsCard.h"
#include "deals/DealMetaCard.h"
#include "deals/DealPageModel.h"
#include "deals/DealPaymentsCard.h"
#include "deals/DealSummaryCard.h"
#include "deals/DealsWidgets.h"
#include "ui/Looks.h"
#include "ui/Buttons.h"
#include "ui/Theme.h"
#include "ui/UnconfirmedLine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Deals {

namespace {
// These are indexes into m_content, so their order must match the order of the addWidget() calls
// in the constructor: spinner, scroll area, warning page.
enum Page { spinnerPage, cardsPage, errorPage };
constexpr int kRightColumn = 320;
constexpr int kGap = 14;
} // namespace

DealPageView::DealPageView(const QString &dealId, const QString &token, QWidget *parent)
    : QWidget(parent), m_model(new DealPageModel(dealId, token, this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Ui::Theme::windowBackground());
    setPalette(pal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(divider(this));

    m_content = new QStackedWidget(this);
    // The stack is watched rather than the scroll viewport: its width does not change when a
    // vertical scroll bar appears, so the scroll bar cannot flip the column count.
    m_content->installEventFilter(this);
    auto *spinnerHost = new QWidget(m_content);
    auto *spinnerLayout = new QVBoxLayout(spinnerHost);
    spinnerLayout->addWidget(busyIndicator(spinnerHost), 0, Qt::AlignCenter);
    m_content->addWidget(spinnerHost);

    m_scroll = new QScrollArea(m_content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cards = new QWidget(m_scroll);
    m_columns = new QHBoxLayout(m_cards);
    m_columns->setContentsMargins(16, 16, 16, 16);
    m_columns->setSpacing(kGap);
    m_left = new QVBoxLayout;
    m_left->setSpacing(kGap);
    m_columns->addLayout(m_left, 1);
    m_rightHost = new QWidget(m_cards);
    // With a content width of 900 the left column gets 900 - 32 (margins) - 320 - 14 (gap) = 534
    // pixels, less any scroll bar.
    m_rightHost->setFixedWidth(kRightColumn);
    m_right = new QVBoxLayout(m_rightHost);
    m_right->setContentsMargins(0, 0, 0, 0);
    m_right->setSpacing(kGap);
    m_columns->addWidget(m_rightHost, 0, Qt::AlignTop);
    // The layout is already on m_cards here, as QScrollArea::setWidget() requires. That call also
    // turns on autoFillBackground for the widget, so switching it off has to come afterwards.
    m_scroll->setWidget(m_cards);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_cards->setAutoFillBackground(false);
    Ui::seeThrough(m_scroll);
    m_content->addWidget(m_scroll);

    m_summary = new DealSummaryCard(m_cards);
    m_items = new DealItemsCard(m_cards);
    m_client = new DealClientCard(m_cards);
    // The payments card keeps a reference to the model and reads it in its own constructor, so the
    // model must exist by now; the initializer list sees to that.
    m_payments = new DealPaymentsCard(*m_model, m_cards);
    m_comments = new DealCommentsCard(*m_model, m_cards);
    m_meta = new DealMetaCard(m_cards);
    connect(m_summary, &DealSummaryCard::statusChosen, this,
            [this](const QString &key) { Lumera::launch(m_model->setStatus(key), "deal status"); });
    connect(m_client, &DealClientCard::openClient, this, &DealPageView::openClient);

    // warningPage() hands back its text label through the pointer; render() writes the message
    // there.
    m_content->addWidget(warningPage(&m_errorText, m_content));
    column->addWidget(m_content, 1);

    // Cards are placed once before any resize event arrives; render() can then fill them.
    arrange(false);
    connect(m_model, &DealPageModel::changed, this, &DealPageView::render);
    connect(m_model, &DealPageModel::formChanged, this, &DealPageView::render);
    render();
}

QWidget *DealPageView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    auto *backButton = new Ui::IconButton(QStringLiteral("arrow.left"), header);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setToolTip(QStringLiteral("Назад"));
    backButton->setFixedSize(28, 28);
    connect(backButton, &QAbstractButton::clicked, this, &DealPageView::back);
    row->addWidget(backButton);
    m_refresh = new Ui::IconButton(QStringLiteral("arrow.clockwise"), header);
    m_refresh->setToolTip(QStringLiteral("Обновить"));
    m_refresh->setFixedSize(28, 28);
    // The loading check stops a second load from being started on top of a running one; render()
    // also disables the button during that time.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        if (!m_model->loading())
            Lumera::launch(m_model->load(), "deal refresh");
    });
    row->addWidget(m_refresh);
    row->addWidget(styledLabel(header, Ui::TextStyle::title2, QFont::Bold, Ui::Theme::primaryText(), QStringLiteral("Сделка")));
    m_number = styledLabel(header, Ui::TextStyle::callout, QFont::Normal, Ui::Theme::secondaryText());
    row->addWidget(m_number);
    row->addStretch();
    m_headerError = warningLine(&m_headerErrorText, false, header);
    m_headerErrorText->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    m_headerErrorText->setWordWrap(false);
    row->addWidget(m_headerError);
    m_unconfirmed = new Ui::UnconfirmedLine(header);
    row->addWidget(m_unconfirmed);
    return header;
}

QWidget *DealPageView::contentArea() const
{
    return m_content;
}

void DealPageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show loads the deal. Hiding and showing the page again keeps what is there,
    // and refresh is the way to reload.
    if (!m_started) {
        m_started = true;
        Lumera::launch(m_model->load(), "deal first load");
    }
}

bool DealPageView::eventFilter(QObject *watched, QEvent *event)
{
    // Exactly 700 pixels still gives one column, 701 gives two. The event is only observed and
    // passed on, so the stack handles its resize as usual.
    if (watched == m_content && event->type() == QEvent::Resize)
        arrange(m_content->width() > kOneColumnMaxWidth);
    return QWidget::eventFilter(watched, event);
}

void DealPageView::arrange(bool twoColumns)
{
    // Resizing calls this repeatedly, so nothing happens unless the column count changes.
    // m_arranged lets the constructor's call through, although false already equals the initial
    // m_twoColumns.
    if (m_arranged && twoColumns == m_twoColumns)
        return;
    m_arranged = true;
    m_twoColumns = twoColumns;
    // A card sits in at most one of the two layouts; removing it from the other has no effect.
    for (QWidget *card : std::initializer_list<QWidget *>{m_summary, m_items, m_client, m_payments, m_comments, m_meta}) {
        m_left->removeWidget(card);
        m_right->removeWidget(card);
    }
    // Only the stretch from the previous arrangement is left by now. Without this the stretches
    // would pile up with each switch. Deleting a layout item does not delete a widget.
    while (QLayoutItem *item = m_left->takeAt(0))
        delete item;
    while (QLayoutItem *item = m_right->takeAt(0))
        delete item;
    if (twoColumns) {
        // These three need no setParent(): they are created under m_cards and are never moved to
        // the right column.
        for (QWidget *card : std::initializer_list<QWidget *>{m_summary, m_items, m_comments})
            m_left->addWidget(card);
        for (QWidget *card : std::initializer_list<QWidget *>{m_client, m_payments, m_meta}) {
            card->setParent(m_rightHost);
            m_right->addWidget(card);
        }
        m_right->addStretch();
        m_rightHost->show();
    } else {
        // The single column has its own order: the client card comes second, ahead of the items.
        for (QWidget *card : std::initializer_list<QWidget *>{m_summary, m_client, m_items, m_payments, m_comments, m_meta}) {
            card->setParent(m_cards);
            m_left->addWidget(card);
        }
        // A hidden widget takes no space in the row, so the left column gets the full width.
        m_rightHost->hide();
    }
    m_left->addStretch();
    // Changing a widget's parent hides it, so the moved cards must be shown again.
    for (QWidget *card : std::initializer_list<QWidget *>{m_summary, m_items, m_client, m_payments, m_comments, m_meta})
        card->show();
}

void DealPageView::render()
{
    const auto &deal = m_model->deal();
    m_refresh->setEnabled(!m_model->loading());
    m_number->setVisible(deal && deal->dealNumber);
    m_number->setText(deal ? deal->dealNumber.value_or(QString()) : QString());
    Ui::showWriteNote(m_model->error(), m_headerErrorText, m_unconfirmed, m_headerError);

    // The spinner is for a load with nothing to show yet. While an existing deal is reloaded the
    // cards stay on screen, and an error then appears in the header rather than replacing them.
    if (m_model->loading() && !deal) {
        m_content->setCurrentIndex(spinnerPage);
        return;
    }
    if (!deal) {
        m_errorText->setText(m_model->error().value_or(QStringLiteral("Сделка не загрузилась")));
        m_content->setCurrentIndex(errorPage);
        return;
    }
    // From here on a deal exists. The payments and comments cards take no arguments because they
    // were given the model itself.
    m_summary->setDeal(*deal, m_model->changingStatus());
    m_items->setItems(deal->items);
    m_client->setDeal(*deal);
    m_payments->refresh();
    m_comments->refresh();
    m_meta->setDeal(*deal);
    m_content->setCurrentIndex(cardsPage);
}

} // namespace Deals
