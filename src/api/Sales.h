#pragma once

// The sales feeds: paid deals of a period, the unpaid items of the last 90
// days with each client's journey, and the bonus statistics of a period.

#include "api/Api.h"
#include "records/ChatPreview.h"
#include "records/Payment.h"
#include "records/Unpaid.h"

#include <QStringList>
#include <memory>

namespace Records {
class RecordPool;
}

namespace Api {

// The bonus figures of one period.
struct BonusStats {
    double accrued = 0;
    double spent = 0;
    int64_t accruedCount = 0;
    int64_t spentCount = 0;

    friend bool operator==(const BonusStats &, const BonusStats &) = default;
};

// GET /api/admin/sales/deals, page by page (200 a page, at most 20 pages),
// newest payment first. Days are Moscow days "yyyy-MM-dd"; an empty text is
// still sent. Any failing page fails the whole call. Cancelling aborts the
// page in flight and asks for no further page (the call throws Cancelled).
// With a pool, the records share the texts it holds.
QCoro::Task<QList<Models::AdminPayment>> payments(QString token, std::optional<QString> dateFrom,
                                                  std::optional<QString> dateTo, Cancellation cancel = {},
                                                  std::shared_ptr<Records::RecordPool> pool = {});
// GET /api/admin/unpaid for the last 90 days, all sources, with journeys.
QCoro::Task<QList<Models::AdminUnpaidItem>> unpaid(QString token, std::shared_ptr<Records::RecordPool> pool = {});
// GET /api/admin/sales/bonus-stats.
QCoro::Task<BonusStats> bonusStats(QString token, std::optional<QString> dateFrom, std::optional<QString> dateTo);

// The chat excerpt of a feed item; absent unless the value is an object.
std::optional<Models::AdminChatPreview> chatPreview(const QJsonValue &value);

// The mapping of the feeds, usable on answer bytes without the network.
namespace Sales {

inline constexpr int kPageSize = 200;
inline constexpr int kMaxPages = 20;

// One page of the payments feed: the mapped records and how many elements
// "items" held before mapping (dropped ones included).
struct PaymentsPage {
    QList<Models::AdminPayment> payments;
    qsizetype received = 0;
};

// Throws Lumera::JsonError when the bytes are not JSON.
PaymentsPage paymentsPage(const QByteArray &body);
QList<Models::AdminUnpaidItem> unpaidItems(const QByteArray &body);

// Absent when the element has neither a text "id" nor a text "dealId".
std::optional<Models::AdminPayment> payment(const QJsonObject &item);
// Absent unless "id", "source" and "clientName" are texts.
std::optional<Models::AdminUnpaidItem> unpaidItem(const QJsonObject &item);
// Which provider took a payment, from its "methods".
std::optional<QString> provider(const QStringList &methods, double cashAmount, double depositAmount);

} // namespace Sales

} // namespace Api
