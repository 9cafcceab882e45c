#pragma once

// The deal page's comments: the input row (Return or the paper plane sends)
// and the comments in the service's order.

#include "api/Deals.h"
#include "deals/DealCard.h"

class QLineEdit;

namespace Ui {
class IconButton;
}

namespace Deals {

class DealPageModel;

class DealCommentsCard : public DealCard {
    Q_OBJECT
public:
    explicit DealCommentsCard(DealPageModel &model, QWidget *parent = nullptr);
    void refresh();
    QLineEdit *field() const { return m_field; }
    Ui::IconButton *sendButton() const { return m_send; }

private:
    DealPageModel &m_model;
    QLineEdit *m_field;
    Ui::IconButton *m_send;
    QVBoxLayout *m_rows;
    std::optional<QList<Api::DealComment>> m_shown;
};

} // namespace Deals
