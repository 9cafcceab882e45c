#include "records/ThreadMessage.h"

namespace Models {

size_t qHash(const ThreadAttachment &a, size_t seed)
{
    // Hashing.h feeds an absent optional as 0 and a present one as 1 and its value.
    std::optional<double> duration = a.durationSec;
    if (duration && *duration == 0.0)
        duration = 0.0; // -0.0 == 0.0, so both must hash alike
    return Records::hashFields(seed, a.type, a.url, a.mimeType, a.fileName, duration, a.sizeBytes);
}

} // namespace Models
