/*
 * Passes a sheet request on to the show call for its kind, provided the matching payload is set;
 * otherwise nothing happens.
 */
#include "nav/Navigator.h"

#include "nav/SectionRegistry.h"

namespace Nav {

void Navigator::showSheet(const SheetRequest &request)
{
    if (request.kind == Sheet::payment && request.payment)
        showPayment(*request.payment);
    else if (request.kind == Sheet::unpaid && request.unpaid)
        showUnpaid(*request.unpaid);
    else if (request.kind == Sheet::robotStatus && request.robot)
        showRobotStatus(*request.robot);
}

} // namespace Nav
