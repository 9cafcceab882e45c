#include "platform/PushTokenSource.h"

#include <QTimer>

namespace Platform {

void NoPushTokenSource::requestAuthorization()
{
    // Answered later, like a real permission request.
    QTimer::singleShot(0, this, [this] { emit authorizationAnswered(true, std::nullopt); });
}

std::unique_ptr<PushTokenSource> makePushTokenSource()
{
    return std::make_unique<NoPushTokenSource>();
}

} // namespace Platform
