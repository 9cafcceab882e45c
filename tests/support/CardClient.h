#pragma once

// The client whose card the client card's store tests open against the stub,
// and the path its card is read from.

#include "records/Client.h"

#include <QByteArray>

namespace TestSupport {

inline const QByteArray kCardBase = "/api/crm/clients/c1";

inline Models::AdminClient cardClient()
{
    Models::AdminClient c;
    c.id = QStringLiteral("c1");
    c.firstName = QStringLiteral("Анна");
    return c;
}

} // namespace TestSupport
