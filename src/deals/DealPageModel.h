#pragma once

// The deal page's state and its actions: load the deal and its comments,
// change the status, record a payment, add a comment. Each write runs once at
// a time: its action refuses to start while the previous one runs, whatever
// the buttons show. A request under way outlives the page; its answer is then
// dropped.

#include "api/Deals.h"
#include "api/WriteCheck.h"
#include "base/BusyAction.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace Deals {

class DealPageModel : public QObject {
    Q_OBJECT
public:
    DealPageModel(QString dealId, QString token, QObject *parent = nullptr);

    const QString &dealId() const { return m_dealId; }
    const std::optional<Api::DealDetail> &deal() const { return m_deal; }
    const QList<Api::DealComment> &comments() const { return m_comments; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    bool changingStatus() const { return m_statusChange.isBusy(); }
    bool creatingPayment() const { return m_paymentCreation.isBusy(); }
    bool sendingComment() const { return m_commentSending.isBusy(); }

    // The add-payment form.
    bool showAddPayment() const { return m_showAddPayment; }
    void setShowAddPayment(bool show);
    const QString &payAmount() const { return m_payAmount; }
    void setPayAmount(const QString &text);
    const QString &payMethod() const { return m_payMethod; }
    void setPayMethod(const QString &wire);
    bool payMarkPaid() const { return m_payMarkPaid; }
    void setPayMarkPaid(bool paid);
    // "Провести" is enabled: the amount reads and no payment is being created.
    bool canSubmitPayment() const;

    // The comment input.
    const QString &newComment() const { return m_newComment; }
    void setNewComment(const QString &text);
    // The send button is enabled: something but spaces and tabs, no send running.
    bool canSendComment() const;

    QCoro::Task<void> load();
    QCoro::Task<void> setStatus(QString key);
    QCoro::Task<void> addPayment();
    QCoro::Task<void> sendComment();

signals:
    void changed();         // any state above
    void formChanged();     // the payment form's inputs or the comment text changed from the model

private:
    // The checks after a payment or comment whose answer never came.
    static int matchingPayments(const QList<Api::DealPaymentRow> &payments, double amount, const QString &method);
    static int matchingComments(const QList<Api::DealComment> &comments, const QString &text);
    static QCoro::Task<bool> findPayment(QPointer<DealPageModel> self, Api::WriteCopy copy, double amount,
                                         QString method);
    static QCoro::Task<bool> hasStatus(QPointer<DealPageModel> self, QString key);
    static QCoro::Task<bool> findComment(QPointer<DealPageModel> self, Api::WriteCopy copy, QString text);
    // A write whose answer never came: the page says it is checking.
    static std::function<void()> showChecking(QPointer<DealPageModel> self);
    // A write that did not go: its error shows. True when it failed.
    bool failedToSend(const Api::WriteResult &result);
    // False when the write did not go (as failedToSend); a write the check
    // found takes its "checking" text away.
    bool settleWrite(const Api::WriteResult &result);

    QString m_dealId;
    QString m_token;
    std::optional<Api::DealDetail> m_deal;
    QList<Api::DealComment> m_comments;
    bool m_loading = true;
    std::optional<QString> m_error;
    Lumera::BusyAction m_statusChange;
    QString m_newComment;
    Lumera::BusyAction m_commentSending;
    bool m_showAddPayment = false;
    QString m_payAmount;
    QString m_payMethod = QStringLiteral("cash");
    bool m_payMarkPaid = true;
    Lumera::BusyAction m_paymentCreation;
    quint64 m_loadGeneration = 0;
    int m_loadsRunning = 0;
};

} // namespace Deals
