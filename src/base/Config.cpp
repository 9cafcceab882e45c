/*
 * Builds the settings from the environment, the INI file and built-in defaults, in that order of
 * preference, and hands them out by reference. instance() looks first at the calling thread's own
 * copy, then at the shared slot, which it fills with load() on first use unless set() has filled
 * it before.
 */
#include "base/Config.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>
#include <optional>

namespace Lumera {

namespace {
std::optional<Config> &slot()
{
    static std::optional<Config> config;
    return config;
}

// An empty value counts as not set in both places, so neither the environment nor the file can
// blank a setting that has a default.
QString pick(const QSettings &ini, const char *key, const char *env, const QString &fallback)
{
    const QString fromEnv = qEnvironmentVariable(env);
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString fromFile = ini.value(QLatin1String(key)).toString();
    return fromFile.isEmpty() ? fallback : fromFile;
}
QHash<QString, QString> hiddenOffers(QSettings &ini)
{
    QHash<QString, QString> offers;
    const QString fromEnv = qEnvironmentVariable("LUMERA_HIDDEN_INDIVIDUAL_OFFERS");
    if (!fromEnv.isEmpty()) {
        // Text that is not a JSON object parses to an empty one: the result is then no offers, and
        // the file's group is still not read.
        const QJsonObject object = QJsonDocument::fromJson(fromEnv.toUtf8()).object();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.value().isString() && !it.key().isEmpty())
                offers.insert(it.key(), it.value().toString());
        return offers;
    }
    ini.beginGroup(QStringLiteral("IndividualHiddenOffers"));
    for (const QString &id : ini.childKeys()) {
        const QVariant v = ini.value(id);
        // an unquoted title with commas reads back as a list
        const QString title = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", ")) : v.toString();
        if (!id.isEmpty())
            offers.insert(id, title);
    }
    // Keys are looked up inside the open group, so it must be closed before load() reads
    // "LocalAI/command" from the same settings object.
    ini.endGroup();
    return offers;
}
} // namespace

QString Config::defaultIniPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/lumera/lumera.ini");
}

Config Config::load(const QString &iniPath)
{
    QSettings ini(iniPath.isEmpty() ? defaultIniPath() : iniPath, QSettings::IniFormat);
    Config c;
    c.baseURL = pick(ini, "Api/baseURL", "LUMERA_API_BASE_URL", QString::fromLatin1(kDefaultBaseURL));
    // Takes off a whole run of slashes: "host/api//" becomes "host/api".
    while (c.baseURL.endsWith(QLatin1Char('/')))
        c.baseURL.chop(1);
    c.schoolSlug = pick(ini, "Api/schoolSlug", "LUMERA_SCHOOL_SLUG", QString::fromLatin1(kDefaultSchoolSlug));
    c.updateFeedURL = pick(ini, "Update/feedURL", "LUMERA_UPDATE_FEED_URL", QString());
    c.deepSeekBaseURL = pick(ini, "DeepSeek/baseURL", "LUMERA_DEEPSEEK_BASE_URL", QString());
    while (c.deepSeekBaseURL.endsWith(QLatin1Char('/')))
        c.deepSeekBaseURL.chop(1);
    c.telegramShareURL = pick(ini, "Messenger/telegramShareURL", "LUMERA_TELEGRAM_SHARE_URL",
                              QString::fromLatin1(kDefaultTelegramShareURL));
    c.hiddenIndividualOffers = hiddenOffers(ini);
    c.localAICommand = pick(ini, "LocalAI/command", "LUMERA_LOCAL_AI_COMMAND", QString());
    return c;
}

namespace {
// Borrowed, not copied: the Config must stay alive until this thread sets another pointer or null.
thread_local const Config *t_threadCopy = nullptr;
} // namespace

const Config &Config::instance()
{
    if (t_threadCopy)
        return *t_threadCopy;
    auto &s = slot();
    if (!s)
        s = load();
    return *s;
}

void Config::set(const Config &config)
{
    slot() = config;
}

void Config::setThreadCopy(const Config *config)
{
    t_threadCopy = config;
}

} // namespace Lumera
