#pragma once

// The requests that open each kind of sheet of the staff window over a
// record, for tests that walk the window's sheets.

#include "nav/SectionRegistry.h"

namespace TestSupport {

inline Nav::SheetRequest paymentSheet(const Models::AdminPayment &payment)
{
    Nav::SheetRequest r;
    r.kind = Nav::Sheet::payment;
    r.payment = payment;
    r.id = payment.id;
    return r;
}

inline Nav::SheetRequest unpaidSheet(const Models::AdminUnpaidItem &unpaid)
{
    Nav::SheetRequest r;
    r.kind = Nav::Sheet::unpaid;
    r.unpaid = unpaid;
    r.id = unpaid.id;
    return r;
}

inline Nav::SheetRequest clientDetailSheet(const Models::AdminClient &client)
{
    Nav::SheetRequest r;
    r.kind = Nav::Sheet::clientDetail;
    r.client = client;
    r.id = client.id;
    return r;
}

// The robot Нюфа's status sheet.
inline Nav::SheetRequest robotStatusSheet()
{
    Nav::SheetRequest r;
    r.kind = Nav::Sheet::robotStatus;
    r.robot = Nav::RobotStatusItem{QStringLiteral("nyufa"), QStringLiteral("Нюфа")};
    r.id = QStringLiteral("nyufa");
    return r;
}

} // namespace TestSupport
