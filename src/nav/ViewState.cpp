/*
 * Gives the Russian title of a payments tab, and an empty string for a value outside the enum.
 */
#include "nav/ViewState.h"

namespace Nav {

QString paymentsTabTitle(PaymentsTab tab)
{
    switch (tab) {
    case PaymentsTab::paid:
        return QStringLiteral("Оплачено");
    case PaymentsTab::unpaid:
        return QStringLiteral("Не оплачено");
    }
    return QString();
}

} // namespace Nav
