#pragma once

// The app's self-update check: one controller per process. The update feed
// (deployment setting "[Update] feedURL") is a JSON document
// {"version": "1.2.0", "url": "https://.../download"} naming the latest
// version and its download page. "Проверить обновления" checks now and tells
// the user the outcome through the presenter; nothing is downloaded or run.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

struct UpdateCheckResult {
    enum class Kind {
        NotConfigured, // no feed address
        UpToDate,      // the feed's version is not newer than ours
        Available,     // a newer version
        Failed,        // the feed could not be read
    };
    Kind kind = Kind::Failed;
    QString currentVersion;
    QString latestVersion;        // UpToDate, Available
    std::optional<QUrl> page;     // Available: the download page, when it is http(s)
    QString error;                // Failed: what went wrong, for the user
};

// Shows the outcome of a check asked for by the user.
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;
    // `openPage` opens the download page; empty when there is none to open.
    virtual void present(const UpdateCheckResult &result, std::function<void()> openPage) = 0;
};

class UpdateController : public QObject {
    Q_OBJECT
public:
    // The one controller of the process, created on first use, never released.
    static UpdateController &shared();

    explicit UpdateController(QString currentVersion = QStringLiteral(LUMERA_APP_VERSION), QObject *parent = nullptr);

    // Checks now and presents the outcome; ignored while a check runs.
    void checkForUpdates();
    bool checking() const { return m_checking; }

    // Reads the feed of the current settings. Never throws.
    QCoro::Task<UpdateCheckResult> check();

    // The presenter of outcomes; without one they only go to the log.
    void setPresenter(std::shared_ptr<UpdatePresenter> presenter) { m_presenter = std::move(presenter); }

    // Dotted versions compared numerically ("1.10" > "1.9", "1.2" == "1.2.0");
    // absent when either is not digits parted by single dots.
    static std::optional<int> compareVersions(const QString &a, const QString &b);
    // The outcome for a feed body, for the given version of ours.
    static UpdateCheckResult readFeed(const QByteArray &body, const QString &currentVersion);
    // Hands an http(s) page to the browser; anything else is refused.
    static bool openDownloadPage(const QUrl &page);

signals:
    void checkFinished(const UpdateCheckResult &result);

private:
    QCoro::Task<void> checkAndPresent();

    QString m_currentVersion;
    bool m_checking = false;
    std::shared_ptr<UpdatePresenter> m_presenter;
};
