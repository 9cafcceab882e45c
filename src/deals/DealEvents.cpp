#include "deals/DealEvents.h"

namespace Deals {

DealEvents &DealEvents::shared()
{
    static DealEvents events;
    return events;
}

} // namespace Deals
