/*
 * Filters addresses by scheme, passes them to the desktop or a substitute opener, and reports
 * failures. The opener and the listener are process-wide and changed without a lock, so calls
 * belong on one thread.
 */
#include "platform/ExternalUrl.h"

#include <QDesktopServices>

namespace Platform {

namespace {
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> f;
    return f;
}
struct FailedListener {
    const QObject *owner = nullptr;
    std::function<void(const QUrl &)> call;
};
FailedListener &failedListener()
{
    static FailedListener f;
    return f;
}
} // namespace

bool isExternallyOpenable(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel") || scheme == QLatin1String("sms");
}

bool openExternal(const QUrl &url)
{
    // A refusal returns before the listener is told.
    if (!isExternallyOpenable(url))
        return false;
    const auto &f = opener();
    const bool opened = f ? f(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        // Copied, so the listener may remove or replace itself while it runs.
        if (const auto listener = failedListener().call)
            listener(url);
    }
    return opened;
}

void setOpenFailedListener(const QObject *owner, std::function<void(const QUrl &)> listener)
{
    failedListener() = {owner, std::move(listener)};
}

void removeOpenFailedListener(const QObject *owner)
{
    // The owner is only compared, never dereferenced, so its destructor may call this.
    if (failedListener().owner == owner)
        failedListener() = {};
}

void setExternalOpener(std::function<bool(const QUrl &)> f)
{
    opener() = std::move(f);
}

} // namespace Platform
