#pragma once

// One deal as a page over the current section: a header with back and
// refresh, then six cards in one column, or in two when the content area is
// wider than 700 points (client, payments and metadata in a 320-point right
// column).

#include "records/Client.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace Ui {
class UnconfirmedLine;
class IconButton;
}

namespace Deals {

class DealPageModel;
class DealSummaryCard;
class DealItemsCard;
class DealClientCard;
class DealPaymentsCard;
class DealCommentsCard;
class DealMetaCard;

class DealPageView : public QWidget {
    Q_OBJECT
public:
    DealPageView(const QString &dealId, const QString &token, QWidget *parent = nullptr);

    DealPageModel &model() { return *m_model; }
    bool twoColumns() const { return m_twoColumns; }
    // The widths at which the layout switches: one column up to this width.
    static constexpr int kOneColumnMaxWidth = 700;

    DealSummaryCard *summaryCard() const { return m_summary; }
    DealPaymentsCard *paymentsCard() const { return m_payments; }
    DealCommentsCard *commentsCard() const { return m_comments; }
    DealClientCard *clientCard() const { return m_client; }
    QWidget *contentArea() const;

signals:
    void back();
    void openClient(const Models::AdminClient &client);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    void render();
    void arrange(bool twoColumns);

    DealPageModel *m_model;
    Ui::IconButton *m_refresh = nullptr;
    QLabel *m_number = nullptr;
    QWidget *m_headerError = nullptr;
    QLabel *m_headerErrorText = nullptr;
    Ui::UnconfirmedLine *m_unconfirmed = nullptr;
    QStackedWidget *m_content = nullptr;
    QLabel *m_errorText = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_cards = nullptr;
    QHBoxLayout *m_columns = nullptr;
    QVBoxLayout *m_left = nullptr;
    QVBoxLayout *m_right = nullptr;
    QWidget *m_rightHost = nullptr;
    DealSummaryCard *m_summary;
    DealItemsCard *m_items;
    DealClientCard *m_client;
    DealPaymentsCard *m_payments;
    DealCommentsCard *m_comments;
    DealMetaCard *m_meta;
    bool m_twoColumns = false;
    bool m_arranged = false;
    bool m_started = false;
};

} // namespace Deals
