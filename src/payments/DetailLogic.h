#pragma once

// What the payment and unpaid detail sheets work out: the status label,
// the tax and commission of the provider, the robots' summary, and the
// contact links of an unpaid item.

#include "records/Payment.h"
#include "records/Unpaid.h"

#include <QUrl>

namespace Payments {

// "paid"/"confirmed" in any case.
bool isPaidStatus(const QString &status);
// "Оплачен", "Ошибка", "В обработке", "Возврат", else each word capitalised.
QString paymentStatusLabel(const QString &status);

struct Fees {
    double tax = 0;
    double commission = 0;
    QString commissionLabel;
    double net = 0;
};
Fees paymentFees(double amount, const std::optional<QString> &provider);

// "доступ выдан · вошёл в приложение · письмо отправлено · бонус 40", or nothing.
std::optional<QString> checkinSummary(const Models::AdminUnpaidItem &item);
// Journey items with a robot trace (a robot status, or a check-in flag).
QList<Models::AdminUnpaidItem> robotItems(const QList<Models::AdminUnpaidItem> &journey);

// The phone as it is dialled: its "+" signs and digits (of any script, as
// ASCII digits), in order.
QString dialablePhone(const QString &phone);
QUrl telUrl(const QString &phone);
QUrl smsUrl(const QString &phone);
// "mailto:" and the address percent-encoded, so it can add no mail headers.
QUrl mailtoUrl(const QString &email);

// The technical block: shown when an IP, a city or a device OS is present (even empty).
bool hasTechBlock(const Models::AdminUnpaidItem &item);
QString joinPresent(const std::optional<QString> &a, const std::optional<QString> &b, const QString &separator);

} // namespace Payments
