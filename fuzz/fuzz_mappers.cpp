// The service mappers on any answer body: they never crash, and what they
// map survives the disk cache's write and read-back.
#include "FuzzSupport.h"
#include "api/Deals.h"
#include "api/Inbox.h"
#include "api/Sales.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = Fuzz::body(data, size);
    try {
        for (const auto &t : Api::Inbox::threads(body))
            Fuzz::checkRoundTrip(t, false);
    } catch (const Lumera::Error &) {
    }
    try {
        Api::Inbox::messages(body);
    } catch (const Lumera::Error &) {
    }
    try {
        for (const auto &p : Api::Sales::paymentsPage(body).payments)
            Fuzz::checkRoundTrip(p, false);
    } catch (const Lumera::Error &) {
    }
    try {
        for (const auto &u : Api::Sales::unpaidItems(body))
            Fuzz::checkRoundTrip(u, false);
    } catch (const Lumera::Error &) {
    }
    try {
        Api::Deals::dealsPage(body);
        Api::Deals::comments(body);
        Api::Deals::funnel(body);
    } catch (const Lumera::Error &) {
    }
    return 0;
}
