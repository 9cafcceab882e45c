#pragma once

// The deal-status vocabulary of the deals list and the deal page: a status as
// the server sends it to a Russian label and a tone, plus the fixed tables of
// the list's filter chips and the page's status menu.

#include <QList>
#include <QString>

namespace Deals {

// The colour family of a status; the view turns it into a colour.
enum class StatusTone { orange, green, purple, red, secondary };

namespace DealStatusMeta {
// The label of a status, compared lower-cased; an unlisted status (the empty
// text included) comes back exactly as it was passed in.
QString label(const QString &status);
StatusTone tone(const QString &status);
} // namespace DealStatusMeta

struct StatusChoice {
    QString key;   // sent to the server; empty: no filter
    QString label;
};

// The list's chips: "Все" (no status) and the five statuses of the menu.
const QList<StatusChoice> &listFilters();
// The deal page's status menu, in menu order.
const QList<StatusChoice> &statusMenu();

} // namespace Deals
