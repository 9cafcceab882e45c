// The settings file and the data folders are the user's alone.
#include "ShellFixture.h"
#include "shell/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace TestSupport;

namespace {

// Owner, group and other bits of QFile::permissions().
constexpr int kModeBits = 0x7077;
constexpr int kFolder = 0x7000; // rwx for the owner
constexpr int kFile = 0x6000;   // rw for the owner

class PrivateFiles : public ShellFixture {};

} // namespace

TEST_F(PrivateFiles, SettingsAndDataFoldersAreReadableByTheUserAlone)
{
    for (const bool leftOpen : {false, true}) {
        SCOPED_TRACE(leftOpen ? "left readable by an earlier start" : "first start");
        const QString settings = QSettings().fileName();
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString organisation = QFileInfo(data).path();
        if (leftOpen) {
            for (const QString &folder : {QFileInfo(settings).path(), data, organisation}) {
                ASSERT_TRUE(QDir().mkpath(folder));
                // Owner may do everything, group and others may read and enter (mode 755), so the
                // call below has something to take away.
                QFile::setPermissions(folder, QFileDevice::Permissions(0x7555));
            }
            QFile f(settings);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            QFile::setPermissions(settings, QFileDevice::Permissions(0x6444));
        }

        // Called before the settings are written. The file must therefore come out private even
        // when the write below is what creates it.
        Shell::makeUserFilesPrivate();
        {
            // The settings as the app writes them while signed in.
            QSettings s;
            s.setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
            s.setValue(QStringLiteral("mac_userName"), QStringLiteral("Анна"));
            // Forces the values to disk, so the file exists with its final mode before its
            // permissions are read.
            s.sync();
            ASSERT_EQ(s.status(), QSettings::NoError);
        }

        // Qt also reports the current user's rights, in the 0x0700 bits, and the mask drops them:
        // 0x6600 becomes 0x6000, while a group read bit, 0x0040, would remain and fail.
        EXPECT_EQ(int(QFile::permissions(settings)) & kModeBits, kFile);
        EXPECT_EQ(int(QFile::permissions(QFileInfo(settings).path())) & kModeBits, kFolder);
        EXPECT_EQ(int(QFile::permissions(data)) & kModeBits, kFolder);
        // Makes sure the parent of the data folder really is the organisation's folder before its
        // mode is checked.
        EXPECT_EQ(QFileInfo(organisation).fileName(), QCoreApplication::organizationName());
        EXPECT_EQ(int(QFile::permissions(organisation)) & kModeBits, kFolder);
        EXPECT_EQ(QSettings().value(QStringLiteral("mac_role")).toString(), QStringLiteral("admin"));
        // Leaves no settings file behind for the next round or another test.
        QFile::remove(settings);
    }
}
