#include "shell/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace Shell {

namespace {

constexpr QFileDevice::Permissions kFolderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void privateFolder(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return;
    QFile::setPermissions(path, kFolderMode);
}

// The data location is <data>/<organisation>/<application>: the
// organisation's folder is ours as well, the one above it is not.
void privateDataFolders()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        return;
    privateFolder(data);
    const QString organisation = QCoreApplication::organizationName();
    QDir parent = QFileInfo(data).dir();
    if (!organisation.isEmpty() && parent.dirName() == organisation && QFileInfo(data).fileName() != organisation)
        privateFolder(parent.path());
}

void privateSettings()
{
    const QString path = QSettings().fileName();
    if (path.isEmpty())
        return;
    privateFolder(QFileInfo(path).path());
    QFile file(path);
    if (!file.exists()) {
        // Created private, so that every later rewrite keeps the mode.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return;
        file.setPermissions(kFileMode);
        file.close();
    }
    QFile::setPermissions(path, kFileMode);
}

} // namespace

void makeUserFilesPrivate()
{
    privateSettings();
    privateDataFolders();
}

} // namespace Shell
