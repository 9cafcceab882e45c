/*
 * Shows a deal's payments and edits the add-payment form, with the page model holding the form's
 * state. The controls write into the model, and refresh() copies totals, form state and rows back
 * from it. The card does not listen to the model itself, so its owner must call refresh() after a
 * change; the deal page does so from render(). Rows are rebuilt only when the payment list differs
 * from the one last shown.
 */
#include "deals/DealPaymentsCard.h"

#include "base/Launch.h"
#include "base/Money.h"
#include "deals/DealPageModel.h"
#include "deals/DealsLogic.h"
#include "deals/DealsWidgets.h"
#include "deals/StatusBadge.h"
#include "ui/Buttons.h"
#include "ui/CardParts.h"
#include "ui/Style.h"
#include "ui/StyledLooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Deals {

namespace {
// Builds a caption above a value and returns the value label through the pointer for later
// updates. The labels belong to the given parent, but the layout has no owner until the caller
// adds it to another one.
QVBoxLayout *totalBlock(QWidget *parent, const QString &caption, QLabel **value)
{
    auto *block = new QVBoxLayout;
    block->setSpacing(1);
    block->addWidget(styledLabel(parent, Ui::TextStyle::caption2, QFont::Normal, Ui::Theme::secondaryText(), caption));
    *value = styledLabel(parent, Ui::TextStyle::callout, QFont::Bold, Ui::Theme::primaryText());
    (*value)->setFont(Ui::Theme::monospacedDigits((*value)->font()));
    block->addWidget(*value);
    return block;
}

// Changes a copy of the label's palette, so its other colours survive. QLabel draws its text in
// the WindowText role.
void setColor(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}
} // namespace

QString paymentAmountText(const Api::DealPaymentRow &payment)
{
    if (payment.currency.isEmpty())
        return Lumera::rub(payment.amount);
    return Ui::Style::money(payment.amount, payment.currency);
}

// The title passed to the base is empty because it contains the payment count, which refresh()
// sets at the end of this constructor.
DealPaymentsCard::DealPaymentsCard(DealPageModel &model, QWidget *parent)
    : DealCard(QStringLiteral("creditcard"), QString(), parent), m_model(model)
{
    auto *totals = new QHBoxLayout;
    totals->setSpacing(12);
    totals->addLayout(totalBlock(this, QStringLiteral("Оплачено"), &m_paidSum));
    setColor(m_paidSum, Ui::Theme::green());
    totals->addLayout(totalBlock(this, QStringLiteral("Остаток"), &m_outstanding));
    totals->addStretch();
    m_toggle = new Ui::IconButton(QStringLiteral("plus.circle"), this);
    m_toggle->setToolTip(QStringLiteral("Добавить платёж"));
    m_toggle->setFixedSize(26, 26);
    // The click flips only the model's flag; the form opens or closes at the next refresh().
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { m_model.setShowAddPayment(!m_model.showAddPayment()); });
    totals->addWidget(m_toggle);
    body()->addLayout(totals);

    m_form = new Ui::RoundedFill(8, Ui::Theme::quaternaryFill(), this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(8, 8, 8, 8);
    form->setSpacing(6);
    auto *inputs = new QHBoxLayout;
    inputs->setSpacing(6);
    m_amount = new QLineEdit(m_form);
    m_amount->setPlaceholderText(QStringLiteral("Сумма"));
    Ui::setFieldLook(m_amount, Ui::fieldLook());
    m_amount->setFixedWidth(90);
    connect(m_amount, &QLineEdit::textChanged, &m_model, &DealPageModel::setPayAmount);
    inputs->addWidget(m_amount);
    m_method = new QComboBox(m_form);
    // The visible text is the label, while the item data carries the value given to the model. The
    // first item added becomes the current one before the signal is connected, so that initial
    // choice is not reported: the model must start with the same method for the two to agree.
    for (const PaymentMethod &method : paymentMethods())
        m_method->addItem(method.label, method.wire);
    m_method->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Ui::setComboLook(m_method);
    connect(m_method, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_model.setPayMethod(m_method->itemData(i).toString()); });
    inputs->addWidget(m_method);
    m_paid = new QCheckBox(QStringLiteral("оплачен"), m_form);
    m_paid->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    // Ticked before the connection below, so the model is not told about this initial value
    // either.
    m_paid->setChecked(true);
    Ui::setCheckLook(m_paid);
    connect(m_paid, &QCheckBox::toggled, &m_model, &DealPageModel::setPayMarkPaid);
    // the controls wrap to a second line in the narrow right column
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    second->addWidget(m_paid);
    m_submit = new QPushButton(QStringLiteral("Провести"), m_form);
    Ui::setButtonRole(m_submit, Ui::ButtonRole::bordered);
    connect(m_submit, &QPushButton::clicked, this, [this] { Lumera::launch(m_model.addPayment(), "deal payment"); });
    second->addWidget(m_submit);
    // Shares the place of the submit button: refresh() shows one or the other, depending on
    // whether a payment is being created.
    m_submitBusy = busyIndicator(m_form, 16);
    second->addWidget(m_submitBusy);
    second->addStretch();
    inputs->addStretch();
    form->addLayout(inputs);
    form->addLayout(second);
    auto *hint = styledLabel(m_form, Ui::TextStyle::caption2, QFont::Normal, Ui::Theme::tertiaryText(),
                             QStringLiteral("При полной оплате сделка сама станет «Оплачено» и выдаст доступ."));
    hint->setWordWrap(true);
    form->addWidget(hint);
    body()->addWidget(m_form);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    body()->addLayout(m_rows);
    refresh();
}

void DealPaymentsCard::refresh()
{
    const auto &deal = m_model.deal();
    // Without a deal the card shows a count of 0, zero sums and no rows. The list copy is cheap,
    // since QList shares its data until one side changes it.
    const QList<Api::DealPaymentRow> payments = deal ? deal->payments : QList<Api::DealPaymentRow>();
    setTitle(QStringLiteral("Платежи (%1)").arg(payments.size()));
    m_paidSum->setText(Lumera::rub(deal ? deal->paid : 0));
    const double outstanding = deal ? deal->outstanding : 0;
    m_outstanding->setText(Lumera::rub(outstanding));
    // Orange marks money still owed; zero or a negative remainder is shown in the secondary
    // colour.
    setColor(m_outstanding, outstanding > 0 ? Ui::Theme::orange() : Ui::Theme::secondaryText());

    const bool open = m_model.showAddPayment();
    m_toggle->setSymbol(open ? QStringLiteral("minus.circle") : QStringLiteral("plus.circle"));
    m_form->setVisible(open);
    // Written only when the texts differ. setText() puts the cursor at the end and drops the undo
    // history, which would disturb someone typing in the middle of the number if it ran at every
    // refresh.
    if (m_amount->text() != m_model.payAmount())
        m_amount->setText(m_model.payAmount());
    m_submit->setEnabled(m_model.canSubmitPayment());
    m_submit->setVisible(!m_model.creatingPayment());
    m_submitBusy->setVisible(m_model.creatingPayment());

    // m_shownRows is empty until the first build, and an empty optional differs from any list, so
    // the first call always builds. Later, a refresh caused by the form alone leaves the row
    // widgets in place.
    if (m_shownRows != payments)
        rebuildRows(payments);
}

void DealPaymentsCard::rebuildRows(const QList<Api::DealPaymentRow> &payments)
{
    // Remembered here so that the next refresh() compares against what is on screen.
    m_shownRows = payments;
    // The loop below only appends, so the previous rows have to be taken out first.
    clear(m_rows);
    for (const Api::DealPaymentRow &payment : payments) {
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 3, 0, 3);
        line->setSpacing(8);
        auto *left = new QVBoxLayout;
        left->setSpacing(1);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(new StatusBadge(payment.status, row));
        if (payment.method)
            top->addWidget(styledLabel(row, Ui::TextStyle::caption2, QFont::Normal, Ui::Theme::secondaryText(), *payment.method));
        top->addStretch();
        left->addLayout(top);
        if (payment.providerRef) {
            auto *ref = styledLabel(row, Ui::TextStyle::caption2, QFont::Normal, Ui::Theme::tertiaryText());
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            // A QFont has its size in pixels or in points, and pixelSize() is -1 when points were
            // used. Copying whichever is set keeps the fixed-width reference as large as the
            // caption text around it.
            if (ref->font().pixelSize() > 0)
                mono.setPixelSize(ref->font().pixelSize());
            else
                mono.setPointSizeF(ref->font().pointSizeF());
            ref->setFont(mono);
            // The reference is cut in the middle to 160 pixels, so its beginning and end stay
            // readable; the tooltip has the whole text. It is measured with the same font it is
            // drawn in, otherwise the cut would miss the width.
            ref->setText(QFontMetrics(mono).elidedText(*payment.providerRef, Qt::ElideMiddle, 160));
            ref->setToolTip(*payment.providerRef);
            left->addWidget(ref);
        }
        // The left part takes all spare width, which keeps the amounts at the right edge.
        line->addLayout(left, 1);
        auto *right = new QVBoxLayout;
        right->setSpacing(1);
        auto *amount = styledLabel(row, Ui::TextStyle::callout, QFont::DemiBold, Ui::Theme::primaryText(),
                                   paymentAmountText(payment));
        amount->setFont(Ui::Theme::monospacedDigits(amount->font()));
        amount->setAlignment(Qt::AlignRight);
        right->addWidget(amount);
        // A payment without a creation time simply has no second line under its amount.
        if (payment.createdAt) {
            auto *when = styledLabel(row, Ui::TextStyle::caption2, QFont::Normal, Ui::Theme::tertiaryText(),
                                     shortDateTime(*payment.createdAt));
            when->setAlignment(Qt::AlignRight);
            right->addWidget(when);
        }
        line->addLayout(right);
        m_rows->addWidget(row);
    }
}

} // namespace Deals
