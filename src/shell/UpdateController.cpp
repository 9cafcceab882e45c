/*
 * Checks a JSON feed for a newer version and reports the outcome. A check started by the user runs
 * through checkAndPresent(), which awaits check(), logs the result, emits checkFinished and then
 * calls the presenter. check() fetches the feed and leaves the reading of the body to readFeed(),
 * which relies on compareVersions(). Problems travel as a Failed result with a text instead of an
 * exception. The checking flag spans the whole wait, so a second request meanwhile is dropped.
 */
#include "shell/UpdateController.h"

#include "api/Api.h"
#include "base/Config.h"
#include "platform/ExternalUrl.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>

namespace {

using Kind = UpdateCheckResult::Kind;

const QString kMalformedFeed = QStringLiteral("Неверный формат ленты обновлений");

bool isWebPage(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Splits a dotted version into numbers, or returns nothing if any part is unusable. "1.10" gives
// {1, 10}; "1..2", "1.2-beta" and an empty text give nothing.
std::optional<QList<qulonglong>> versionParts(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QList<qulonglong> parts;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        if (part.isEmpty())
            return std::nullopt;
        // Digits are checked by hand because toULongLong() would also accept surrounding spaces.
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        bool ok = false;
        const qulonglong n = part.toULongLong(&ok);
        // Fails when the digits overflow 64 bits.
        if (!ok)
            return std::nullopt;
        parts << n;
    }
    return parts;
}

UpdateCheckResult failed(const QString &currentVersion, const QString &error)
{
    UpdateCheckResult r;
    r.kind = Kind::Failed;
    r.currentVersion = currentVersion;
    r.error = error;
    return r;
}

} // namespace

UpdateController &UpdateController::shared()
{
    // Held by pointer and never deleted, so no destructor runs during static destruction, after
    // the application object may be gone.
    static UpdateController *instance = new UpdateController();
    return *instance;
}

UpdateController::UpdateController(QString currentVersion, QObject *parent)
    : QObject(parent), m_currentVersion(std::move(currentVersion))
{
}

std::optional<int> UpdateController::compareVersions(const QString &a, const QString &b)
{
    const auto pa = versionParts(a);
    const auto pb = versionParts(b);
    if (!pa || !pb)
        return std::nullopt;
    // The shorter version is padded with zeros: "1.2" against "1.2.0" compares 2 with 2, then 0
    // with 0, and yields 0. "1.10" against "1.9" yields 1, since 10 > 9.
    const qsizetype n = std::max(pa->size(), pb->size());
    for (qsizetype i = 0; i < n; ++i) {
        const qulonglong x = i < pa->size() ? pa->at(i) : 0;
        const qulonglong y = i < pb->size() ? pb->at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

UpdateCheckResult UpdateController::readFeed(const QByteArray &body, const QString &currentVersion)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return failed(currentVersion, kMalformedFeed);
    const QJsonObject feed = doc.object();
    const QJsonValue version = feed.value(QStringLiteral("version"));
    if (!version.isString())
        return failed(currentVersion, kMalformedFeed);
    const std::optional<int> order = compareVersions(currentVersion, version.toString());
    if (!order)
        return failed(currentVersion, kMalformedFeed);

    UpdateCheckResult r;
    r.currentVersion = currentVersion;
    r.latestVersion = version.toString();
    // Negative means ours is older. A feed naming an older version than ours therefore counts as
    // up to date.
    r.kind = *order < 0 ? Kind::Available : Kind::UpToDate;
    if (r.kind == Kind::Available) {
        // A missing or unacceptable address does not fail the check: the result stays Available,
        // just without a page.
        const QJsonValue url = feed.value(QStringLiteral("url"));
        if (url.isString()) {
            const QUrl page(url.toString(), QUrl::StrictMode);
            if (isWebPage(page))
                r.page = page;
        }
    }
    return r;
}

QCoro::Task<UpdateCheckResult> UpdateController::check()
{
    // Copied before the first suspension; nothing after the await reads a member, so the
    // controller may be destroyed while the request runs.
    const QString currentVersion = m_currentVersion;
    const QString feed = Lumera::Config::instance().updateFeedURL.trimmed();
    if (feed.isEmpty()) {
        UpdateCheckResult r;
        r.kind = Kind::NotConfigured;
        r.currentVersion = currentVersion;
        co_return r;
    }
    const QUrl url(feed, QUrl::StrictMode);
    if (!isWebPage(url))
        co_return failed(currentVersion, QStringLiteral("Неверный адрес ленты обновлений"));

    // The feed is not the school's service: no token, no school header.
    QNetworkRequest request(url);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(Api::kDefaultTimeoutMs);
    QPointer<QNetworkReply> reply = Api::network().get(request);
    co_await reply.data();
    // The reply can be deleted during the wait, which the QPointer reveals.
    if (!reply)
        co_return failed(currentVersion, QStringLiteral("Operation canceled"));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const QByteArray body = reply->readAll();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // No status means no HTTP response arrived, for example when the host was not found, so the
    // network error text is reported instead of a code.
    if (!status.isValid())
        co_return failed(currentVersion, error != QNetworkReply::NoError ? errorText : kMalformedFeed);
    const int code = status.toInt();
    if (code < 200 || code > 299)
        co_return failed(currentVersion, QStringLiteral("Ошибка сервера (%1)").arg(code));
    co_return readFeed(body, currentVersion);
}

void UpdateController::checkForUpdates()
{
    if (m_checking)
        return;
    // Dropped on purpose: the coroutine runs to its end; it throws nothing.
    [[maybe_unused]] auto task = checkAndPresent();
}

QCoro::Task<void> UpdateController::checkAndPresent()
{
    QPointer<UpdateController> self(this);
    // Set before the first suspension. QCoro tasks start running at once, so the flag is already
    // up when checkForUpdates() returns.
    m_checking = true;
    const UpdateCheckResult result = co_await check();
    if (!self)
        co_return;
    // Cleared before the signal and the presenter, so either may start another check.
    m_checking = false;
    switch (result.kind) {
    case Kind::NotConfigured:
        qInfo().noquote() << "[update] no update feed configured";
        break;
    case Kind::UpToDate:
        qInfo().noquote() << "[update] up to date:" << result.currentVersion;
        break;
    case Kind::Available:
        qInfo().noquote() << "[update] version" << result.latestVersion << "available";
        break;
    case Kind::Failed:
        qInfo().noquote() << "[update] check failed:" << result.error;
        break;
    }
    emit checkFinished(result);
    // A slot connected to checkFinished may have deleted the controller, so it is tested again
    // before the member is read.
    if (!self || !m_presenter)
        co_return;
    std::function<void()> openPage;
    // The page is captured by value because the callback can be called after this coroutine and
    // its result are gone.
    if (result.page)
        openPage = [page = *result.page] { openDownloadPage(page); };
    m_presenter->present(result, std::move(openPage));
}

bool UpdateController::openDownloadPage(const QUrl &page)
{
    // Tested again here since this is a public entry point that can be given any address.
    if (!isWebPage(page))
        return false;
    return Platform::openExternal(page);
}
