// The JSON caches: exact round trip, a file used whole or not at all, private
// files, and a failed write keeping the old file.
#include "CachesRestored.h"
#include "LogCapture.h"
#include "ShellFixture.h"
#include "shell/DiskCache.h"
#include "records/ChatThread.h"
#include "shell/Session.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace TestSupport;

namespace {
// Owner, group and other bits of QFile::permissions().
constexpr int kModeBits = 0x7077;
} // namespace

namespace {

class Cache : public ShellFixture {
protected:
    // The date has whole seconds in UTC, the form the cache stores, so a client built here comes
    // back equal without adjustment.
    static Models::AdminClient client(const QString &id, const QStringList &tags = {})
    {
        Models::AdminClient c;
        c.id = id;
        c.firstName = QStringLiteral("Анна");
        c.phone = QStringLiteral("+79001234567");
        c.ltv = 12500.5;
        c.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
        c.coursesCount = 3;
        c.tags = tags;
        return c;
    }
    // Goes around DiskCache so that a test controls the exact bytes, broken ones included. A
    // failed ASSERT leaves only this helper; the calling test runs on.
    void writeRaw(const QString &key, const QByteArray &bytes)
    {
        QFile f(DiskCache::dir() + QLatin1Char('/') + key + QStringLiteral(".json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A missing file and an empty one both give an empty array, so callers that need to tell them
    // apart must check for existence.
    QByteArray readRaw(const QString &key)
    {
        QFile f(DiskCache::dir() + QLatin1Char('/') + key + QStringLiteral(".json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(Cache, RoundTripKeepsWholeSecondsInUtc)
{
    Models::AdminClient withMillis = client(QStringLiteral("c1"), {QStringLiteral("VIP")});
    // 13:20:30.789 at +03:00 is 10:20:30.789 in UTC. Saving converts the zone and drops the 789
    // ms, so the file holds 10:20:30Z.
    withMillis.createdAt = QDateTime(QDate(2024, 5, 1), QTime(13, 20, 30, 789), QTimeZone(3 * 3600));
    const QList<Models::AdminClient> written{withMillis, client(QStringLiteral("c2"))};
    DiskCache::save(written, QStringLiteral("clients"));

    const QByteArray raw = readRaw(QStringLiteral("clients"));
    EXPECT_TRUE(raw.contains("\"createdAt\":\"2024-05-01T10:20:30Z\"")) << raw.toStdString();
    const auto back = DiskCache::load<Models::AdminClient>(QStringLiteral("clients"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2);
    EXPECT_EQ(back->at(0).createdAt->toMSecsSinceEpoch(),
              QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC).toMSecsSinceEpoch());
    // Only createdAt is taken from the loaded record, since its milliseconds are lost by design.
    // Every other field is still compared with what was written; the second client needs no such
    // allowance.
    Models::AdminClient expected = withMillis;
    expected.createdAt = back->at(0).createdAt;
    EXPECT_EQ(back->at(0), expected);
    EXPECT_EQ(back->at(1), written.at(1));
}

// One unreadable element throws the whole file away, and only that file; the
// log says so once.
TEST_F(Cache, ABadClientsFileRestoresNothingOfClientsAndTheRestNormally)
{
    // The tag makes this client a favourite, so a partly used file would show in favoriteIds() as
    // well as in clients().
    const QByteArray good = QJsonDocument(client(QStringLiteral("ok"), {QStringLiteral("избранное")}).toJson()).toJson(QJsonDocument::Compact);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Except for the empty file, each row holds one intact client besides the damage. A loader
    // that kept the good elements and skipped the bad one would restore one client and fail the
    // check. The two date rows show that only whole seconds with a Z suffix are accepted from the
    // file, even though the server's own dates may look different.
    const Case cases[] = {
        {"object instead of array", "{\"items\":[" + good + "]}"},
        {"truncated", "[" + good + "," + good.left(good.size() / 2)},
        {"fractional seconds", "[" + good + ",{\"id\":\"b\",\"createdAt\":\"2024-05-01T10:20:30.500Z\"}]"},
        {"date with offset", "[" + good + ",{\"id\":\"b\",\"createdAt\":\"2024-05-01T13:20:30+03:00\"}]"},
        {"missing id", "[" + good + ",{\"firstName\":\"Анна\"}]"},
        {"id of another type", "[" + good + ",{\"id\":42}]"},
        {"element not an object", "[" + good + ",\"ok\"]"},
        {"empty file", ""},
    };
    Models::ClientCourse course;
    course.id = QStringLiteral("k1");
    course.title = QStringLiteral("Курс");
    Models::AdminChatThread thread;
    thread.id = QStringLiteral("t1");
    thread.lastAt = QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC);
    // Two healthy lists stand beside the bad one to prove that the damage does not spread to them.
    DiskCache::save(QList<Models::AdminChatThread>{thread}, QStringLiteral("threads"));
    DiskCache::save(QList<Models::ClientCourse>{course}, QStringLiteral("clientCourses"));
    signedInAtStart(QStringLiteral("u1"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(QStringLiteral("clients"), c.bytes);
        // The caches are marked for u1 after each raw write and before the session starts, so the
        // restore meets a marked file and the result depends on its content alone.
        markCaches(QStringLiteral("u1"));
        // The capture has to exist before the session, because restoring may log while the session
        // starts.
        const LogCapture log;
        Session session;
        ASSERT_TRUE(cachesRestored(session));
        // Exactly one cache line means that the bad file is reported and that the healthy ones
        // cause no noise.
        EXPECT_EQ(log.starting(QStringLiteral("[cache]")).size(), 1) << log.all().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.mentions(QStringLiteral("clients.json")));
        EXPECT_TRUE(session.clients().isEmpty());
        EXPECT_TRUE(session.favoriteIds().isEmpty());
        EXPECT_EQ(session.threads(), QList<Models::AdminChatThread>{thread});
        EXPECT_EQ(session.clientCourses(), QList<Models::ClientCourse>{course});
        EXPECT_EQ(readRaw(QStringLiteral("clients")), c.bytes) << "the bad file is left for the next save";
    }
    // The counter-check: the same client alone in a valid array restores one client and one
    // favourite without a log line. The empty results above therefore come from the damage and not
    // from the set-up.
    writeRaw(QStringLiteral("clients"), "[" + good + "]");
    markCaches(QStringLiteral("u1"));
    const LogCapture log;
    Session session;
    ASSERT_TRUE(cachesRestored(session));
    EXPECT_TRUE(log.starting(QStringLiteral("[cache]")).isEmpty());
    EXPECT_EQ(session.clients().size(), 1);
    EXPECT_EQ(session.favoriteIds(), QSet<QString>{QStringLiteral("ok")});
}

TEST_F(Cache, FilesAreReadableByTheUserAlone)
{
    // A folder left open by an older build is closed again.
    const QString folder = DiskCache::dir();
    // This is mode 0755, under which everyone may list the folder. Saving has to tighten it to
    // 0700.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther);
    DiskCache::save(QList<Models::AdminClient>{client(QStringLiteral("c1"))}, QStringLiteral("clients"));
    // The first save creates the file and the second replaces it. Both paths must end with a
    // private file and no temporary beside it.
    DiskCache::save(QList<Models::AdminClient>{client(QStringLiteral("c2"))}, QStringLiteral("clients"));

    // QFile::permissions() also reports what the current user may do, in separate bits. Those
    // depend on who runs the test, so the mask drops them and keeps owner, group and other.
    const auto mode = [](const QString &path) { return QFile::permissions(path) & kModeBits; };
    EXPECT_EQ(mode(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(mode(folder + QStringLiteral("/clients.json")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("clients.json")}) << "no temporary left";
}

TEST_F(Cache, AFailedWriteKeepsTheOldFile)
{
    DiskCache::save(QList<Models::AdminClient>{client(QStringLiteral("old"))}, QStringLiteral("clients"));
    const QByteArray before = readRaw(QStringLiteral("clients"));
    // The old file must be longer than the 16-byte limit set below. The new one has the same
    // shape, so its write is sure to hit the limit.
    ASSERT_GT(before.size(), 16);
    {
        // A file-size limit stops the write half-way, for every user alike
        // (root included): the process gets EFBIG instead of SIGXFSZ.
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // The default action of SIGXFSZ ends the process, so it has to be ignored before the limit
        // is lowered. The write then fails with an error that DiskCache can handle.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit goes down. The hard limit stays, because an unprivileged process
        // could not raise it again afterwards.
        small.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        DiskCache::save(QList<Models::AdminClient>{client(QStringLiteral("new"))}, QStringLiteral("clients"));
        // The limit is lifted before the signal handler returns. In the other order, a write in
        // between could end the whole test run.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    EXPECT_EQ(readRaw(QStringLiteral("clients")), before);
    // Hidden files are listed too, since a temporary may have a name that starts with a dot.
    EXPECT_EQ(QDir(DiskCache::dir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("clients.json")})
        << "no half-written file is left beside it";
    signedInAtStart(QStringLiteral("u1"));
    markCaches(QStringLiteral("u1"));
    // Equal bytes are not the whole promise: a new session must also still accept the file and
    // restore the old client from it.
    Session session;
    ASSERT_TRUE(cachesRestored(session));
    ASSERT_EQ(session.clients().size(), 1);
    EXPECT_EQ(session.clients().first().id, QStringLiteral("old"));
}

TEST_F(Cache, RemovingAListTakesItsOwnerMarkAndNothingElse)
{
    struct Case {
        const char *name;
        bool list;
        bool mark;
    };
    // All four combinations of list and owner mark, because a mark may exist without its list and
    // a list without its mark. Removing must end in the same clean state from each of them,
    // including when there is nothing to remove.
    const Case cases[] = {
        {"list with its mark", true, true},
        {"list without a mark", true, false},
        {"a mark left alone", false, true},
        {"nothing there", false, false},
    };
    const QString key = QStringLiteral("clientCourses");
    const QString other = QStringLiteral("clients");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = DiskCache::pathFor(key);
        // Both parts are cleared first, so a case starts with exactly what its two flags ask for,
        // whatever the case before it left behind.
        QFile::remove(path);
        DiskCache::setOwner(path, QString());
        if (c.list)
            DiskCache::save(QList<Models::AdminClient>{client(QStringLiteral("c1"))}, key);
        if (c.mark) {
            ASSERT_TRUE(DiskCache::setOwner(path, QStringLiteral("u1")));
        }
        // The second list is written anew in each round with a different owner, u2, so a mark that
        // was removed or mixed up between the two keys would be noticed.
        DiskCache::save(QList<Models::AdminClient>{client(QStringLiteral("c2"))}, other);
        ASSERT_TRUE(DiskCache::setOwner(DiskCache::pathFor(other), QStringLiteral("u2")));

        DiskCache::remove(key);

        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(DiskCache::ownerOf(path), QString());
        // The pattern covers any suffix after the key, hidden files included, so a mark or
        // temporary kept in a file beside the list cannot stay unnoticed. It does not match
        // clients.json.
        EXPECT_EQ(QDir(DiskCache::dir()).entryList({key + QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                  QStringList{});
        // Another list and its mark stay.
        EXPECT_TRUE(DiskCache::loadArray(other).has_value());
        EXPECT_EQ(DiskCache::ownerOf(DiskCache::pathFor(other)), QStringLiteral("u2"));
    }
}

// A key becomes part of a path, so "../escape" would land beside the cache folder. Saving such a
// key writes nothing there and raises no error, and loading it gives no value.
TEST_F(Cache, KeysNeverNameAFileOutsideTheFolder)
{
    DiskCache::save(QList<Models::AdminClient>{client(QStringLiteral("c1"))}, QStringLiteral("../escape"));
    EXPECT_FALSE(QFile::exists(DiskCache::dir() + QStringLiteral("/../escape.json")));
    EXPECT_FALSE(DiskCache::load<Models::AdminClient>(QStringLiteral("../escape")));
}

// The threads cache is written record by record; its text is the same as the
// whole array's, it reads back equal, and a file made the whole-array way
// still reads.
TEST_F(Cache, ThreadsWrittenRecordByRecordReadBackEqualAndMatchTheWholeArrayText)
{
    QList<Models::AdminChatThread> threads;
    // The moduli mix the cases across 40 records: both channels, text that needs JSON escapes, an
    // emoji outside the basic plane, empty snippets and optional fields that are set or absent.
    // Records 0 and 21 get both optional groups, while record 1 gets neither.
    for (int i = 0; i < 40; ++i) {
        Models::AdminChatThread t;
        t.id = QStringLiteral("ext:wa:7999%1").arg(1000000 + i);
        t.channel = i % 2 ? Models::AdminChatChannel::tg : Models::AdminChatChannel::wa;
        t.clientName = QStringLiteral("Мария \"М\" \\ %1\n").arg(i);
        t.lastSnippet = i % 5 ? QStringLiteral("Здравствуйте! 🌸 \t%1").arg(i) : QString();
        t.unread = i % 4;
        t.lastAt = QDateTime(QDate(2024, 5, 1), QTime(10, 20, i % 60), Qt::UTC);
        t.agingHours = i * 3;
        if (i % 3 == 0) {
            t.lastInstanceLabel = QStringLiteral("Отдел продаж");
            // The empty second tag must survive as an element of its own, so the list comes back
            // with two tags and not one.
            t.tags = QStringList{QStringLiteral("беременность"), QString()};
            t.clientId = QStringLiteral("cl-%1").arg(i);
        }
        if (i % 7 == 0) {
            t.chip = QStringLiteral("w2");
            t.chipLabel = QString(); // present but empty
        }
        threads.append(t);
    }
    // The lengths 0, 1 and 40 cover the edges of a hand-written array: the bare brackets, a record
    // without a comma, and commas only between records.
    for (const auto &list : {QList<Models::AdminChatThread>{}, threads.mid(0, 1), threads}) {
        SCOPED_TRACE(list.size());
        QJsonArray whole;
        for (const auto &t : list)
            whole.append(t.toJson(Records::DateForm::Iso8601));
        const QByteArray wholeText = QJsonDocument(whole).toJson(QJsonDocument::Compact);
        // Comparing bytes rather than parsed values also pins key order, escaping and spacing,
        // which keeps the two ways of writing interchangeable.
        EXPECT_EQ(DiskCache::encode(list), wholeText);

        DiskCache::save(list, QStringLiteral("threads"));
        const auto back = DiskCache::load<Models::AdminChatThread>(QStringLiteral("threads"));
        ASSERT_TRUE(back.has_value());
        // QString treats null and empty as equal, so an empty snippet may come back as either. An
        // optional field is stricter: a present but empty chipLabel differs from an absent one.
        EXPECT_EQ(*back, list);

        writeRaw(QStringLiteral("threads"), wholeText);
        const auto old = DiskCache::load<Models::AdminChatThread>(QStringLiteral("threads"));
        ASSERT_TRUE(old.has_value());
        EXPECT_EQ(*old, list);
    }
}

TEST_F(Cache, ALongListsTextIsHandedOnInPiecesThatJoinToTheWholeText)
{
    QList<Models::AdminChatThread> threads;
    for (int i = 0; i < 3000; ++i) {
        Models::AdminChatThread t;
        t.id = QStringLiteral("ext:tg:%1").arg(i);
        t.channel = Models::AdminChatChannel::tg;
        t.clientName = QStringLiteral("Мария %1").arg(i);
        t.lastSnippet = QStringLiteral("Здравствуйте! Подскажите, пожалуйста, когда начнётся следующий поток? %1").arg(i);
        t.lastAt = QDateTime(QDate(2024, 5, 1), QTime(10, 20), Qt::UTC).addSecs(i);
        threads.append(t);
    }
    QJsonArray whole;
    for (const auto &t : threads)
        whole.append(t.toJson(Records::DateForm::Iso8601));
    const QByteArray wholeText = QJsonDocument(whole).toJson(QJsonDocument::Compact);
    // Guards the set-up: if the text fitted into a few pieces, the limits below would prove
    // little. Raising kPieceBytes may call for more records here.
    ASSERT_GT(wholeText.size(), 4 * DiskCache::kPieceBytes);

    QByteArray joined;
    qsizetype longest = 0;
    int pieces = 0;
    // The callback gets only a view, so the bytes are copied before it returns. Its result decides
    // whether the encoder goes on.
    EXPECT_TRUE(DiskCache::encodeInPieces(threads, [&](QByteArrayView piece) {
        joined.append(piece);
        longest = std::max(longest, piece.size());
        ++pieces;
        return true;
    }));
    EXPECT_EQ(joined, wholeText);
    EXPECT_GE(pieces, 4);
    // A piece may run past kPieceBytes, but by less than 1024 bytes, which leaves room for a whole
    // record of this size.
    EXPECT_LT(longest, DiskCache::kPieceBytes + 1024) << "the whole text was held at once";

    // A piece that could not be written ends the text there.
    int handed = 0;
    // The first call returns true and the second false, so the encoder must stop after two calls
    // and pass the failure on as its own result.
    EXPECT_FALSE(DiskCache::encodeInPieces(threads, [&](QByteArrayView) { return ++handed < 2; }));
    EXPECT_EQ(handed, 2);

    DiskCache::save(threads, QStringLiteral("threads"));
    EXPECT_EQ(readRaw(QStringLiteral("threads")), wholeText);
}

TEST_F(Cache, TextsThatRecurAmongTheRecordsReadBackAsOneCopy)
{
    // Two dialogs of one sending account with the same tags, and a third
    // whose label is written with an escape (an old file may hold one).
    const QByteArray threadsText = QByteArrayLiteral(
        "[{\"id\":\"ext:wa:1\",\"channel\":\"wa\",\"clientName\":\"Анна\",\"lastSnippet\":\"Да\",\"unread\":0,"
        "\"lastAt\":\"2024-05-01T10:20:30Z\",\"agingHours\":1,\"lastInstanceLabel\":\"Отдел продаж\","
        "\"tags\":[\"VIP\"],\"chip\":\"w2\"},"
        "{\"id\":\"ext:wa:2\",\"channel\":\"wa\",\"clientName\":\"Мария\",\"lastSnippet\":\"Да\",\"unread\":2,"
        "\"lastAt\":\"2024-05-01T10:21:30Z\",\"agingHours\":2,\"lastInstanceLabel\":\"Отдел продаж\","
        "\"tags\":[\"VIP\"],\"chip\":\"w2\"},"
        "{\"id\":\"ext:wa:3\",\"channel\":\"wa\",\"clientName\":\"Ольга\",\"lastSnippet\":\"\",\"unread\":0,"
        "\"lastAt\":\"2024-05-01T10:22:30Z\",\"agingHours\":3,\"lastInstanceLabel\":\"\\u041Ew\\\"\"}]");
    writeRaw(QStringLiteral("threads"), threadsText);
    const auto threads = DiskCache::load<Models::AdminChatThread>(QStringLiteral("threads"));
    ASSERT_TRUE(threads.has_value());
    ASSERT_EQ(threads->size(), 3);
    // Equal capacity and size mean that the list did not grow step by step, which would leave
    // unused slots in memory for as long as it lives.
    EXPECT_EQ(threads->capacity(), 3) << "sized once, no spare room";
    const Models::AdminChatThread &a = threads->at(0);
    const Models::AdminChatThread &b = threads->at(1);
    EXPECT_EQ(b.lastInstanceLabel, QStringLiteral("Отдел продаж"));
    EXPECT_EQ(b.tags, QStringList{QStringLiteral("VIP")});
    EXPECT_EQ(threads->at(2).lastInstanceLabel, QStringLiteral("Оw\""));
    // The members are references, so what is compared are the strings inside the loaded list. That
    // list must stay alive and unchanged while they are used.
    struct Shared {
        const char *name;
        const QString &first;
        const QString &second;
    };
    // Only the label, tag and chip are held to one copy. The snippet "Да" recurs as well, but
    // nothing is asked of it here.
    const Shared shared[] = {
        {"label", *a.lastInstanceLabel, *b.lastInstanceLabel},
        {"tag", a.tags->at(0), b.tags->at(0)},
        {"chip", *a.chip, *b.chip},
    };
    for (const Shared &s : shared) {
        SCOPED_TRACE(s.name);
        // The addresses of the character data are compared, as equal text alone would not show
        // that the memory is shared. constData() does not detach, so looking does not break the
        // sharing.
        EXPECT_EQ(s.first.constData(), s.second.constData());
    }
    EXPECT_NE(a.clientName.constData(), b.clientName.constData());

    QList<Models::AdminClient> clients{client(QStringLiteral("c1"), {QStringLiteral("избранное")}),
                                       client(QStringLiteral("c2"), {QStringLiteral("избранное")})};
    DiskCache::save(clients, QStringLiteral("clients"));
    const auto back = DiskCache::load<Models::AdminClient>(QStringLiteral("clients"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, clients);
    // The two records compared here both come from the file, so the sharing was made by loading
    // and is not left over from the list that was saved. For clients it covers first names as well
    // as tags.
    EXPECT_EQ(back->at(0).firstName->constData(), back->at(1).firstName->constData());
    EXPECT_EQ(back->at(0).tags->at(0).constData(), back->at(1).tags->at(0).constData());
}
