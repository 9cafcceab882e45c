#pragma once

// Deals of the CRM (list, one deal, status, comments) and the landing funnel.

#include "api/Api.h"
#include "records/Funnel.h"

namespace Api {

// One row of the deals list; identified by id.
struct DealListItem {
    QString id;
    std::optional<QString> dealNumber;
    QString status;
    std::optional<QDateTime> createdAt;
    std::optional<QString> clientId;
    QString clientName;                 // name, else e-mail, else "—"
    std::optional<QString> clientPhone; // the first phone
    QString product;                    // position titles joined by " + "
    double amount = 0;                  // Σ price × max(quantity, 1)
    double paidAmount = 0;              // Σ of the paid payments in roubles
    // A paid payment in another currency: the list's answer holds no rouble
    // figure for it, so the deal's paid part is the deal's own (its page's
    // "Оплачено", `DealDetail::paid`) once read; unknown until then.
    bool paidInOtherCurrency = false;
    // The paid payments as listed (id, amount and currency of each): a row
    // whose payments changed tells so even when its rouble sum did not.
    QString paidMark;

    friend bool operator==(const DealListItem &, const DealListItem &) = default;
};

// One position of a deal; identified by id.
struct DealDetailItem {
    QString id; // a fresh UUID text when the server sends none
    QString title;
    std::optional<QString> refType;
    int64_t quantity = 1;
    double price = 0;

    friend bool operator==(const DealDetailItem &, const DealDetailItem &) = default;
};

// One payment of a deal; identified by id.
struct DealPaymentRow {
    QString id; // a fresh UUID text when the server sends none
    double amount = 0;
    QString currency;
    QString status;
    std::optional<QString> method;
    std::optional<QString> provider;
    std::optional<QString> providerRef;
    std::optional<QDateTime> createdAt;

    friend bool operator==(const DealPaymentRow &, const DealPaymentRow &) = default;
};

// One deal as its page shows it.
struct DealDetail {
    QString id;
    std::optional<QString> dealNumber;
    QString status;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> discountCode;
    double discountAmount = 0;
    double originalAmount = 0;
    QList<DealDetailItem> items;     // server order
    QList<DealPaymentRow> payments;  // newest first, undated last
    double total = 0;
    double paid = 0;
    double outstanding = 0;
    std::optional<QString> clientId;
    QString clientName;
    std::optional<QString> clientEmail;
    std::optional<QString> clientPhone;

    friend bool operator==(const DealDetail &, const DealDetail &) = default;
};

// One comment on a deal; identified by id.
struct DealComment {
    QString id; // a fresh UUID text when the server sends none
    QString text;
    QString authorName;
    std::optional<QDateTime> createdAt;

    friend bool operator==(const DealComment &, const DealComment &) = default;
};

// One page of the deals list and the server's count for the filter.
struct DealsPage {
    QList<DealListItem> items;
    int64_t total = 0;

    friend bool operator==(const DealsPage &, const DealsPage &) = default;
};

// GET /api/deals, newest first; status narrows it when present and not empty.
QCoro::Task<DealsPage> deals(std::optional<QString> status, int64_t page, int64_t pageSize, QString token);
QCoro::Task<DealDetail> deal(QString id, QString token);
// PATCH /api/deals/<id>/status with {"status": status}; the answer body is not read.
QCoro::Task<void> setDealStatus(QString id, QString status, QString token);
QCoro::Task<QList<DealComment>> dealComments(QString id, QString token);
// GET /api/landings-v2/sales-funnel: six stages, always in the same order.
QCoro::Task<Models::FunnelData> salesFunnel(QString period, QString baseline, QString token);

// The mapping of the answers, usable on answer bytes without the network.
namespace Deals {
DealsPage dealsPage(const QByteArray &body);
DealDetail detail(const QByteArray &body, const QString &askedId);
QList<DealComment> comments(const QByteArray &body);
Models::FunnelData funnel(const QByteArray &body);
} // namespace Deals

} // namespace Api
