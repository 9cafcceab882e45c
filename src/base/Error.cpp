#include "base/Error.h"

namespace Lumera {

QString describe(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Error *>(&e))
        return own->description();
    return QString::fromUtf8(e.what());
}

} // namespace Lumera
