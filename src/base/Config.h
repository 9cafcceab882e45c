#pragma once

#include <QHash>
#include <QString>

namespace Lumera {

inline constexpr auto kDefaultTelegramShareURL = "https://t.me/share/url";

// Deployment settings, read once at start from an INI file in the standard
// config location ("<config>/lumera/lumera.ini"), each overridable by an
// environment variable. Defaults point at the local demo school service.
struct Config {
    QString baseURL;    // [Api] baseURL       / LUMERA_API_BASE_URL  (no trailing "/")
    QString schoolSlug; // [Api] schoolSlug    / LUMERA_SCHOOL_SLUG
    QString updateFeedURL; // [Update] feedURL / LUMERA_UPDATE_FEED_URL (empty: no update feed)
    // The outside AI chat service (scheme and host, no trailing "/"):
    // [DeepSeek] baseURL / LUMERA_DEEPSEEK_BASE_URL. Empty: none, and the AI
    // review says it is not set up (the key never goes to an address nobody set).
    QString deepSeekBaseURL;
    QString telegramShareURL = QString::fromLatin1(kDefaultTelegramShareURL); // [Messenger] telegramShareURL / LUMERA_TELEGRAM_SHARE_URL
    // Extra individual-support offers, offer id → product title: the keys of
    // the [IndividualHiddenOffers] group, or LUMERA_HIDDEN_INDIVIDUAL_OFFERS
    // as a JSON object of texts. Empty by default.
    QHash<QString, QString> hiddenIndividualOffers;
    // The local AI command-line tool: [LocalAI] command / LUMERA_LOCAL_AI_COMMAND.
    // Empty (the default): looked up through the login shell and the usual places.
    QString localAICommand;

    static const Config &instance();
    // Reads the file and the environment; `iniPath` empty means the standard location.
    static Config load(const QString &iniPath = QString());
    static QString defaultIniPath();
    // Replaces the process-wide settings (tests and the start of main only).
    static void set(const Config &config);
    // What instance() gives on the calling thread instead (null: the
    // process-wide settings again). A worker thread that must not read the
    // process-wide settings while they may be replaced keeps a copy of its own.
    static void setThreadCopy(const Config *config);
};

inline constexpr auto kDefaultBaseURL = "http://127.0.0.1:8765";
inline constexpr auto kDefaultSchoolSlug = "demo";

} // namespace Lumera
