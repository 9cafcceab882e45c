/*
 * Loads settings from a temporary ini file and from environment variables, and checks which source
 * wins, then resolves links against the configured base address. Each load reads its sources
 * afresh, so a test changes one source, loads again and compares. The environment belongs to the
 * whole process: the tests clear a variable before the first load, as the shell may have set it,
 * and again at the end so that later tests don't inherit it.
 */
#include "base/Config.h"
#include "base/Urls.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Config, FileThenEnvironmentThenDefaults)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lumera.ini"));
    qunsetenv("LUMERA_API_BASE_URL");
    qunsetenv("LUMERA_SCHOOL_SLUG");

    // No ini file exists yet and both variables are unset, so only the built-in defaults can
    // answer.
    auto c = Lumera::Config::load(ini);
    EXPECT_EQ(c.baseURL, QLatin1String(Lumera::kDefaultBaseURL));
    EXPECT_EQ(c.schoolSlug, QLatin1String(Lumera::kDefaultSchoolSlug));

    {
        // The block ends before the next load because the QSettings destructor writes pending
        // values to the file.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("Api/baseURL", "https://school.example/");
        s.setValue("Api/schoolSlug", "mama");
    }
    c = Lumera::Config::load(ini);
    // The slash at the end of the file's value is dropped, so joining "/uploads/a.png" later gives
    // no double slash.
    EXPECT_EQ(c.baseURL, QStringLiteral("https://school.example"));
    EXPECT_EQ(c.schoolSlug, QStringLiteral("mama"));

    qputenv("LUMERA_API_BASE_URL", "http://127.0.0.1:9999");
    c = Lumera::Config::load(ini);
    EXPECT_EQ(c.baseURL, QStringLiteral("http://127.0.0.1:9999"));
    // Sources are merged key by key: the environment replaced the address alone, and the slug
    // still comes from the file.
    EXPECT_EQ(c.schoolSlug, QStringLiteral("mama"));
    qunsetenv("LUMERA_API_BASE_URL");
}

TEST(Urls, AbsoluteURL)
{
    Lumera::Config c;
    c.baseURL = QStringLiteral("https://school.example");
    c.schoolSlug = QStringLiteral("s");
    // absoluteURL takes no config argument and reads this process-wide one, which stays set after
    // the test.
    Lumera::Config::set(c);
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"", ""},
        {"http://x/y.png", "http://x/y.png"},
        {"https://x/y.png", "https://x/y.png"},
        {"data:image/png;base64,AA", "data:image/png;base64,AA"},
        {"blob:abc", "blob:abc"},
        {"/uploads/a.png", "https://school.example/uploads/a.png"},
        {"uploads/a.png", "https://school.example/uploads/a.png"},
        {"HTTP://x", "https://school.example/HTTP://x"},
    };
    for (const auto &cs : cases)
        EXPECT_EQ(Lumera::absoluteURL(QString::fromUtf8(cs.in)), QString::fromUtf8(cs.out)) << cs.in;
}

TEST(Config, HiddenIndividualOffersFromFileOrEnvironment)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lumera.ini"));
    qunsetenv("LUMERA_HIDDEN_INDIVIDUAL_OFFERS");
    EXPECT_TRUE(Lumera::Config::load(ini).hiddenIndividualOffers.isEmpty());
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("IndividualHiddenOffers/off-1", QStringLiteral("VIP сопровождение"));
        s.setValue("IndividualHiddenOffers/off-2", QStringLiteral("Ведение, 90 дней"));
    }
    auto c = Lumera::Config::load(ini);
    ASSERT_EQ(c.hiddenIndividualOffers.size(), 2);
    EXPECT_EQ(c.hiddenIndividualOffers.value("off-1"), QStringLiteral("VIP сопровождение"));
    EXPECT_EQ(c.hiddenIndividualOffers.value("off-2"), QStringLiteral("Ведение, 90 дней"));

    qputenv("LUMERA_HIDDEN_INDIVIDUAL_OFFERS", R"({"x-9": "Особый", "bad": 5})");
    c = Lumera::Config::load(ini);
    // The environment's JSON replaces the file's map whole, so off-1 and off-2 are gone; "bad" is
    // dropped because 5 is not a string.
    EXPECT_EQ(c.hiddenIndividualOffers, (QHash<QString, QString>{{"x-9", QStringLiteral("Особый")}}));
    qunsetenv("LUMERA_HIDDEN_INDIVIDUAL_OFFERS");
}

TEST(Config, LocalAICommandFromFileOrEnvironment)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lumera.ini"));
    qunsetenv("LUMERA_LOCAL_AI_COMMAND");
    EXPECT_TRUE(Lumera::Config::load(ini).localAICommand.isEmpty());
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("LocalAI/command", "/opt/tools/claude");
    }
    EXPECT_EQ(Lumera::Config::load(ini).localAICommand, QStringLiteral("/opt/tools/claude"));
    qputenv("LUMERA_LOCAL_AI_COMMAND", "/srv/demo/local-ai.sh");
    EXPECT_EQ(Lumera::Config::load(ini).localAICommand, QStringLiteral("/srv/demo/local-ai.sh"));
    qunsetenv("LUMERA_LOCAL_AI_COMMAND");
}
