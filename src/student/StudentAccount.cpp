/*
 * Clears the student's courses from the session and the disk cache, and her avatar address from
 * the session and the settings.
 */
#include "student/StudentAccount.h"

#include "shell/DiskCache.h"
#include "shell/Session.h"

#include <QSettings>

namespace Student {

void forgetStudent(Session &session)
{
    session.setClientCourses({});
    session.setClientCoursesAnswer(Session::CoursesAnswer::none);
    session.setAvatarUrl(std::nullopt);
    DiskCache::remove(QStringLiteral("clientCourses"));
    QSettings().remove(QStringLiteral("mac_avatar"));
}

} // namespace Student
