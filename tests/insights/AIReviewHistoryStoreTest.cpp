// The history store on real files in a private temporary data folder.
#include "insights/AIReviewHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Insights;

namespace {

// Runs the history store against real files, so that folder creation, permissions, file naming and
// the handling of damaged files are checked on disk and not through a fake. The fixture points
// XDG_DATA_HOME at a temporary folder and empties the store's directory before a case starts.
// Tests save small entries for a client id, read them back through the store, and open the same
// files directly to see what was written.
class HistoryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        // An unset variable reads as an empty array, so TearDown then writes back an empty value,
        // which the XDG rules treat like an unset one.
        m_old = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        // Test mode keeps data under the test home: start every case empty.
        QDir(AIReviewHistoryStore::directory()).removeRecursively();
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_old); }

    // Only the summary is filled, so tests tell entries apart by it and the optional parts of the
    // result stay absent.
    static AIReviewHistoryEntry entry(const QString &summary)
    {
        AIReviewResult r;
        r.summary = summary;
        return AIReviewHistoryEntry::make("deepseek-chat", r, QDateTime::currentDateTimeUtc());
    }
    // Dereferences the optional name without a check, so pass only ids that fileName() accepts;
    // "..", "." and an empty id have no name.
    static QString fileOf(const QString &id) { return AIReviewHistoryStore::directory() + "/" + *AIReviewHistoryStore::fileName(id); }

    QTemporaryDir m_data;
    QByteArray m_old;
};

} // namespace

TEST_F(HistoryStore, FirstSaveCreatesPrivateFolderAndFile)
{
    EXPECT_TRUE(AIReviewHistoryStore::load("c1").isEmpty());
    EXPECT_FALSE(QDir(AIReviewHistoryStore::directory()).exists()); // loading creates nothing

    ASSERT_TRUE(AIReviewHistoryStore::save(entry("one"), "c1"));
    const auto list = AIReviewHistoryStore::load("c1");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].result.summary, "one");
    const auto folder = QFileInfo(AIReviewHistoryStore::directory()).permissions();
    // Qt keeps one hex digit per class of user: 0x70 is the group's digit and 0x07 the others', so
    // 0x77 masks both at once.
    EXPECT_EQ(folder & 0x77, 0); // nothing for group and others
    EXPECT_TRUE(folder.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const auto file = QFileInfo(fileOf("c1")).permissions();
    EXPECT_EQ(file & 0x77, 0);
    EXPECT_TRUE(file.testFlags(QFile::ReadOwner | QFile::WriteOwner));
    // The folder needs the execute bit to be entered; the file is plain data and must not have it.
    EXPECT_FALSE(file.testFlag(QFile::ExeOwner));
    EXPECT_TRUE(AIReviewHistoryStore::load("c2").isEmpty()); // clients never share a file

    QFile f(fileOf("c1"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("\n    ")); // pretty-printed
    // Absent optional fields are left out of the file altogether, not written as null.
    EXPECT_FALSE(text.contains("\"profile\""));
    EXPECT_FALSE(text.contains("\"detailed\""));
}

TEST_F(HistoryStore, KeepsTheNewestTwenty)
{
    // One save more than the limit: entry "1" is dropped, and the list runs newest first from "21"
    // down to "2".
    for (int i = 1; i <= 21; ++i)
        AIReviewHistoryStore::save(entry(QString::number(i)), "c1");
    const auto list = AIReviewHistoryStore::load("c1");
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.first().result.summary, "21");
    EXPECT_EQ(list.last().result.summary, "2");
}

TEST_F(HistoryStore, IdsStayInsideTheFolder)
{
    struct Case {
        QString id;
        std::optional<QString> name;
    };
    // Separators are percent-encoded, so "../x" becomes the single name "..%2Fx.json" and cannot
    // climb out. The percent sign is encoded too, which keeps the id "a/b" apart from an id that
    // literally reads "a%2Fb". Ids made only of dots, or empty, get no name at all.
    const QList<Case> cases{
        {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", "3F2504E0-4F89-11D3-9A0C-0305E82C3301.json"},
        {"a/b", "a%2Fb.json"},
        {"../x", "..%2Fx.json"},
        {"a:b", "a%3Ab.json"},
        {"50%", "50%25.json"},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AIReviewHistoryStore::fileName(c.id), c.name) << c.id.toStdString();

    EXPECT_TRUE(AIReviewHistoryStore::save(entry("x"), "a/b"));
    EXPECT_EQ(AIReviewHistoryStore::load("a/b").size(), 1);
    EXPECT_FALSE(AIReviewHistoryStore::save(entry("x"), ".."));
    EXPECT_TRUE(AIReviewHistoryStore::load("..").isEmpty());
    // One plain file directly in the folder shows both that "a/b" made no subfolder and that the
    // refused id left nothing behind.
    EXPECT_EQ(QDir(AIReviewHistoryStore::directory()).entryList(QDir::Files), QStringList{"a%2Fb.json"});
}

TEST_F(HistoryStore, DamagedFileIsKeptAsideNotOverwritten)
{
    ASSERT_TRUE(AIReviewHistoryStore::save(entry("old"), "c1"));
    QFile f(fileOf("c1"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    // Renaming a required key leaves the JSON well formed, so the damage is found when the entry
    // is decoded, not when the text is parsed.
    text.replace("\"plainText\"", "\"plain\"");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();

    EXPECT_TRUE(AIReviewHistoryStore::load("c1").isEmpty());
    ASSERT_TRUE(AIReviewHistoryStore::save(entry("new"), "c1"));
    const auto list = AIReviewHistoryStore::load("c1");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].result.summary, "new");
    const QStringList aside = QDir(AIReviewHistoryStore::directory()).entryList({"c1.json.damaged-*"}, QDir::Files);
    // Two loads and a save have met the damaged file by now, yet only one copy may be set aside.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(AIReviewHistoryStore::directory() + "/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The copy must match byte for byte, so the old reviews can still be recovered by hand.
    EXPECT_EQ(kept.readAll(), text);
}

TEST_F(HistoryStore, EmptyArrayLoadsEmptyAndSavesOne)
{
    // SetUp removed the folder and load() does not create it, so it has to exist before the test
    // can write a file by hand.
    QDir().mkpath(AIReviewHistoryStore::directory());
    QFile f(fileOf("c1"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[]");
    f.close();
    EXPECT_TRUE(AIReviewHistoryStore::load("c1").isEmpty());
    AIReviewHistoryStore::save(entry("x"), "c1");
    EXPECT_EQ(AIReviewHistoryStore::load("c1").size(), 1);
    // An empty array is a valid history, so it is replaced in place and no damaged copy appears.
    EXPECT_TRUE(QDir(AIReviewHistoryStore::directory()).entryList({"*damaged*"}, QDir::Files).isEmpty());
}

namespace {
// A Qt message handler is a plain function pointer and cannot capture, so the messages have to go
// into a global.
QStringList g_logged;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text) { g_logged.append(text); }
} // namespace

// With ".json" the 250-letter id gives a name of 255 bytes, the usual limit for one name on Linux
// file systems, so any longer temporary name is refused.
TEST_F(HistoryStore, AFailedWriteLogsNothing)
{
    // The file's name fits, the temporary file beside it does not: the write
    // fails for any user, root included.
    const QString id(250, QLatin1Char('a'));
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const bool saved = AIReviewHistoryStore::save(entry("one"), id);
    // The previous handler returns before the checks, so only messages logged during the save are
    // collected.
    qInstallMessageHandler(previous);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(AIReviewHistoryStore::load(id).isEmpty());
    EXPECT_TRUE(g_logged.isEmpty()) << g_logged.join('\n').toStdString();
}
