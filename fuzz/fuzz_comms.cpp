// The communications centre's answers (the overview and a channel's detail):
// any body either reads or fails with the reader's error, never a crash.
#include "FuzzSupport.h"
#include "comms/CommsRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = Fuzz::body(data, size);
    try {
        Comms::decodeCommsData(body);
    } catch (const Lumera::Error &) {
    }
    try {
        Comms::decodeCommsDetail(body);
    } catch (const Lumera::Error &) {
    }
    return 0;
}
