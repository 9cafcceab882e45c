/*
 * Checks per-user temporary folders and the files written into them against the real file system:
 * modes, links, foreign owners and leftovers. The fixture redirects TMPDIR to a fresh folder
 * before each test body and puts it back afterwards, so the tests share no folders. A refused
 * folder comes back as an empty path, a failed write as false. The last test follows a file
 * written in pieces, whose content shows under its final name only after commit().
 */
#include "base/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using Lumera::privateTempDir;
using Lumera::writePrivateFile;

namespace {
// Uses lstat, so a link reports its own mode and not its target's. The mask keeps the set-id and
// sticky bits too, so comparing with 0700 also proves those are clear. Returns -1 when the path
// cannot be examined, which matches no real mode.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Points the temporary location at a fresh folder for one test.
class PrivateTemp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // m_root was made with the fixture, before TMPDIR changes, so it lies in the usual
        // temporary location; a QTemporaryDir made in a test body lands inside it.
        ASSERT_TRUE(m_root.isValid());
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_root.path()));
        // Only the name is worked out here, nothing is created: for user id 1000 it ends in
        // /lumera-1000. Tests rely on that to plant a link or a loose folder there first.
        m_base = m_root.path() + QStringLiteral("/lumera-") + QString::number(::geteuid());
    }
    void TearDown() override
    {
        // qgetenv gives an empty array for an unset variable, so empty is put back as unset.
        if (m_oldTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
    }
    QTemporaryDir m_root;
    QByteArray m_oldTmp;
    QString m_base;
};
} // namespace

TEST_F(PrivateTemp, CreatesEveryLevelPrivate)
{
    const QString dir = privateTempDir(QStringLiteral("inbox/voice"));
    EXPECT_EQ(dir, m_base + QStringLiteral("/inbox/voice"));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    for (const QString &level : {m_base, m_base + QStringLiteral("/inbox"), dir})
        EXPECT_EQ(modeOf(level), 0700) << level.toStdString();
    // A second call finds the same folders.
    EXPECT_EQ(privateTempDir(QStringLiteral("inbox/voice")), dir);
    // An empty name asks for the base folder itself.
    EXPECT_EQ(privateTempDir(QString()), m_base);
}

TEST_F(PrivateTemp, TightensLooserFolders)
{
    // The chmod calls below set the starting modes outright, because those mkpath leaves depend on
    // the umask.
    ASSERT_TRUE(QDir().mkpath(m_base + QStringLiteral("/files")));
    ::chmod(QFile::encodeName(m_base).constData(), 0777);
    ::chmod(QFile::encodeName(m_base + QStringLiteral("/files")).constData(), 0755);
    EXPECT_EQ(privateTempDir(QStringLiteral("files")), m_base + QStringLiteral("/files"));
    EXPECT_EQ(modeOf(m_base), 0700);
    EXPECT_EQ(modeOf(m_base + QStringLiteral("/files")), 0700);
}

TEST_F(PrivateTemp, RefusesLinksFilesAndBadNames)
{
    // Someone else's folder planted where ours goes, reached through a link.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // The base folder does not exist yet, so the link can take its name.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(m_base).constData()), 0);
    EXPECT_TRUE(privateTempDir(QStringLiteral("files")).isEmpty());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()); // nothing was made through the link
    ::unlink(QFile::encodeName(m_base).constData());

    // A link one level down.
    ASSERT_FALSE(privateTempDir(QString()).isEmpty());
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                        QFile::encodeName(m_base + QStringLiteral("/files")).constData()),
              0);
    EXPECT_TRUE(privateTempDir(QStringLiteral("files")).isEmpty());
    // A link in the middle of the path is refused just as one at its end.
    EXPECT_TRUE(privateTempDir(QStringLiteral("files/sub")).isEmpty());

    // A plain file in the way.
    QFile plain(m_base + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_TRUE(privateTempDir(QStringLiteral("plain")).isEmpty());

    // The base is a real folder by now, so each refusal here is due to the name alone.
    for (const char *bad : {"..", "../x", "a/../b", ".", "a//b", "/abs", "a/"})
        EXPECT_TRUE(privateTempDir(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST_F(PrivateTemp, RefusesAFolderOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a folder's owner needs root";
    ASSERT_TRUE(QDir().mkpath(m_base + QStringLiteral("/theirs")));
    ASSERT_EQ(::chown(QFile::encodeName(m_base + QStringLiteral("/theirs")).constData(), 65534, 65534), 0);
    EXPECT_TRUE(privateTempDir(QStringLiteral("theirs")).isEmpty());
    // One foreign folder does not block its siblings under the same base.
    EXPECT_FALSE(privateTempDir(QStringLiteral("mine")).isEmpty());
}

TEST_F(PrivateTemp, WritesFilesForTheOwnerAlone)
{
    const QString dir = privateTempDir(QStringLiteral("cache"));
    // With an empty dir the path below would become /dialogs.json, at the root of the file system.
    ASSERT_FALSE(dir.isEmpty());
    const QString path = dir + QStringLiteral("/dialogs.json");

    ASSERT_TRUE(writePrivateFile(path, QByteArrayLiteral("first")));
    EXPECT_EQ(modeOf(path), 0600);

    // Replacing a file someone left readable gives the new content, mode 0600.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ASSERT_TRUE(writePrivateFile(path, QByteArrayLiteral("second")));
    EXPECT_EQ(modeOf(path), 0600);
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArrayLiteral("second"));
    read.close();

    // An empty body is a valid file.
    ASSERT_TRUE(writePrivateFile(path, QByteArray()));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // Replacing a link replaces the link itself, not what it points to.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.path() + QStringLiteral("/target");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("keep");
    // Closing flushes the text to disk and lets the same object be opened again for the check
    // below.
    t.close();
    const QString link = dir + QStringLiteral("/link");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(writePrivateFile(link, QByteArrayLiteral("new")));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArrayLiteral("keep"));

    // A missing folder fails without leaving anything behind.
    EXPECT_FALSE(writePrivateFile(dir + QStringLiteral("/missing/x.json"), QByteArrayLiteral("x")));
    // A path ending in a slash names the folder, not a file in it.
    EXPECT_FALSE(writePrivateFile(dir + QStringLiteral("/"), QByteArrayLiteral("x")));
    // No temporary files are left over.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("dialogs.json"), QStringLiteral("link")}));
}

TEST_F(PrivateTemp, AFileWrittenInPiecesTakesThePlaceOfTheOldOnlyWhenCommitted)
{
    const QString dir = privateTempDir(QStringLiteral("pieces"));
    ASSERT_FALSE(dir.isEmpty());
    const QString path = dir + QStringLiteral("/threads.json");
    ASSERT_TRUE(writePrivateFile(path, QByteArrayLiteral("old")));
    // Opens the path anew on each call, so it sees whichever file holds the name at that moment. A
    // file that cannot be opened reads as empty.
    const auto content = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Hidden files are listed too, so a temporary whose name starts with a dot is counted.
    const auto entries = [&dir] { return QDir(dir).entryList(QDir::Files | QDir::Hidden); };

    {
        // Dropped before its commit: the old file stays, no temporary is left.
        Lumera::PrivateFileWrite write(path);
        EXPECT_TRUE(write.append("[1,"));
        EXPECT_EQ(entries().size(), 2); // the file and its temporary
        EXPECT_EQ(content(), QByteArrayLiteral("old"));
    }
    // The writer was destroyed at the end of the block, so this is the state after its clean-up.
    EXPECT_EQ(content(), QByteArrayLiteral("old"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("threads.json")});

    Lumera::PrivateFileWrite write(path);
    for (const char *piece : {"[1,", "2,", "3]"})
        ASSERT_TRUE(write.append(piece));
    ASSERT_TRUE(write.commit());
    // The writer is still alive here, so the new content and the vanished temporary are the work
    // of commit(), not of its destructor.
    EXPECT_EQ(content(), QByteArrayLiteral("[1,2,3]"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("threads.json")});

    // A write that cannot start fails at every step and leaves nothing.
    Lumera::PrivateFileWrite nowhere(dir + QStringLiteral("/missing/x.json"));
    // The constructor returns nothing to test, so a failed start shows only in what append() and
    // commit() return.
    EXPECT_FALSE(nowhere.append("x"));
    EXPECT_FALSE(nowhere.commit());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("threads.json")});
}
