#pragma once

// The deal page's payments: paid and outstanding totals, the add-payment
// form behind the plus button, and one row per payment with the amount in
// the payment's own currency.

#include "api/Deals.h"
#include "deals/DealCard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class IconButton;
}

namespace Deals {

class DealPageModel;

// A payment's amount with its own currency's sign (roubles when it has none).
QString paymentAmountText(const Api::DealPaymentRow &payment);

class DealPaymentsCard : public DealCard {
    Q_OBJECT
public:
    explicit DealPaymentsCard(DealPageModel &model, QWidget *parent = nullptr);
    void refresh();

    QWidget *form() const { return m_form; }
    QLineEdit *amountField() const { return m_amount; }
    QPushButton *submitButton() const { return m_submit; }
    QCheckBox *paidBox() const { return m_paid; }
    QComboBox *methodBox() const { return m_method; }
    Ui::IconButton *toggleButton() const { return m_toggle; }

private:
    void rebuildRows(const QList<Api::DealPaymentRow> &payments);

    DealPageModel &m_model;
    QLabel *m_paidSum;
    QLabel *m_outstanding;
    Ui::IconButton *m_toggle;
    QWidget *m_form;
    QLineEdit *m_amount;
    QComboBox *m_method;
    QCheckBox *m_paid;
    QPushButton *m_submit;
    QWidget *m_submitBusy;
    QVBoxLayout *m_rows;
    std::optional<QList<Api::DealPaymentRow>> m_shownRows;
};

} // namespace Deals
