/*
 * Holds the decisions behind the student screens as functions without state of their own: which
 * sections and links exist, how progress and time read, which lessons are locked and which
 * addresses may be opened. The widgets call these and draw the answers. Both address builders,
 * sitePageUrl and downloadUrl, end in the same isWebUrl check, so nothing but http(s) with a host
 * comes out of them. Odd numbers such as NaN or huge values are turned into harmless results here,
 * before they reach a widget.
 */
#include "student/StudentLogic.h"

#include "api/Api.h"
#include "base/DateText.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Student {

// sectionFromTitle searches this list, so a section missing here cannot be found by its title.
QList<CSection> allSections()
{
    return {CSection::home, CSection::courses, CSection::shop, CSection::messages, CSection::more};
}

QString sectionTitle(CSection section)
{
    // There is no default case, so compilers that check enum switches can warn when a new section
    // has no title; the empty string after it covers values outside the enum.
    switch (section) {
    case CSection::home: return QStringLiteral("Главная");
    case CSection::courses: return QStringLiteral("Курсы");
    case CSection::shop: return QStringLiteral("Магазин");
    case CSection::messages: return QStringLiteral("Сообщения");
    case CSection::more: return QStringLiteral("Ещё");
    }
    return {};
}

QString sectionSymbol(CSection section)
{
    switch (section) {
    case CSection::home: return QStringLiteral("house");
    case CSection::courses: return QStringLiteral("book");
    case CSection::shop: return QStringLiteral("bag");
    case CSection::messages: return QStringLiteral("message");
    case CSection::more: return QStringLiteral("ellipsis.circle");
    }
    return {};
}

// The match is exact, case included, and relies on each title being different.
std::optional<CSection> sectionFromTitle(const QString &title)
{
    for (CSection s : allSections())
        if (sectionTitle(s) == title)
            return s;
    return std::nullopt;
}

QList<SiteLink> moreLinks()
{
    return {
        {QStringLiteral("Профиль"), QStringLiteral("person"), QStringLiteral("/client/lk/profile")},
        {QStringLiteral("Депозит"), QStringLiteral("creditcard"), QStringLiteral("/client/lk/wallet")},
        {QStringLiteral("Бонусы"), QStringLiteral("gift"), QStringLiteral("/client/lk/bonuses")},
        {QStringLiteral("Заказы"), QStringLiteral("bag"), QStringLiteral("/client/lk/orders")},
        {QStringLiteral("Уроки"), QStringLiteral("book"), QStringLiteral("/client/lk/lessons")},
        {QStringLiteral("Пригласить друга"), QStringLiteral("person.2"), QStringLiteral("/client/lk/invite-friend")},
    };
}

namespace {
bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
} // namespace

std::optional<QUrl> sitePageUrl(const QString &path)
{
    // The two strings are simply joined and no slash is added, so the path has to bring its own.
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(Api::baseURL() + path, QUrl::StrictMode);
    if (!isWebUrl(url))
        return std::nullopt;
    return url;
}

std::optional<Models::ClientCourse> activeCourse(const QList<Models::ClientCourse> &courses)
{
    // With progress 0, 100 and 40 the third course is chosen. With 0 and 100 none is under way, so
    // the first is returned, even if it happens to be a finished one.
    for (const Models::ClientCourse &c : courses)
        if (c.progress > 0 && c.progress < 100)
            return c;
    if (courses.isEmpty())
        return std::nullopt;
    return courses.first();
}

double clampedFraction(double value)
{
    // NaN has to be caught first: it fails both comparisons below and would be returned as it is,
    // giving a bar of undefined width.
    if (std::isnan(value))
        return 1;
    if (value < 0)
        return 0;
    if (value >= 1)
        return 1;
    return value;
}

qint64 wholePercent(double progress)
{
    if (!std::isfinite(progress))
        return 0;
    const double cut = std::trunc(progress);
    // Converting a double outside the qint64 range is undefined behaviour. The limit 9.0e18 lies a
    // little under 2^63 (about 9.22e18), so whatever passes fits. As examples, 99.9 gives 99 and
    // 1e19 gives 0.
    if (cut >= 9.0e18 || cut <= -9.0e18)
        return 0;
    return qint64(cut);
}

QString cardProgressLine(const Models::ClientCourse &course)
{
    return QString::number(course.completedLessons) + QLatin1Char('/') + QString::number(course.lessonsCount)
           + QStringLiteral(" уроков · ") + QString::number(wholePercent(course.progress)) + QLatin1Char('%');
}

QString courseStatusLine(const Models::ClientCourse &course)
{
    // The unrounded progress is compared, so 99.9 still shows the lesson count.
    if (course.progress >= 100)
        return QStringLiteral("Пройден");
    return QString::number(course.completedLessons) + QLatin1Char('/') + QString::number(course.lessonsCount)
           + QStringLiteral(" уроков");
}

bool showsCourseBar(const Models::ClientCourse &course)
{
    return course.lessonsCount >= 1;
}

bool isLocked(const AccessMap &access, const QString &lessonId)
{
    // A lesson with no answer in the map counts as open.
    const auto it = access.constFind(lessonId);
    return it != access.constEnd() && !it->hasAccess;
}

QString lockedLabel(const std::optional<Api::LessonAccess> &access)
{
    // The date wins over the reason when both are there, and an invalid date falls through to the
    // reason. The time is shown in the zone of this computer.
    if (access && access->unlocksAt && access->unlocksAt->isValid())
        return QStringLiteral("Откроется ")
               + Lumera::formatDate(*access->unlocksAt,
                                    {Lumera::DateField::day, Lumera::DateField::monthShort, Lumera::DateField::hour,
                                     Lumera::DateField::minute},
                                    QTimeZone::systemTimeZone());
    if (access && access->reason)
        return *access->reason;
    return QStringLiteral("Урок пока закрыт");
}

QString lessonRowTitle(int rowIndex, const Models::ClientLesson &lesson)
{
    return QString::number(rowIndex) + QStringLiteral(". ") + lesson.title;
}

std::optional<QString> streamForCheck(const std::optional<QString> &streamId)
{
    if (!streamId || streamId->isEmpty())
        return std::nullopt;
    return streamId;
}

std::optional<QUrl> downloadUrl(const std::optional<QString> &url)
{
    if (!url)
        return std::nullopt;
    const QString text = url->trimmed();
    // "/files/a.pdf" is put on the base URL. "//host/a.pdf" would name another host, so it skips
    // this branch, is parsed as it stands below and is turned down there for having no scheme.
    if (text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//"))) {
        const QUrl full(Api::baseURL() + text, QUrl::StrictMode);
        return isWebUrl(full) ? std::optional<QUrl>(full) : std::nullopt;
    }
    const QUrl direct(text, QUrl::StrictMode);
    return isWebUrl(direct) ? std::optional<QUrl>(direct) : std::nullopt;
}

BlockKind blockKind(const QString &type)
{
    if (type == QLatin1String("text"))
        return BlockKind::text;
    if (type == QLatin1String("divider"))
        return BlockKind::divider;
    if (type == QLatin1String("gallery"))
        return BlockKind::gallery;
    if (type == QLatin1String("audio"))
        return BlockKind::audio;
    // Both types share one card; fileCardSymbol tells them apart by the type string.
    if (type == QLatin1String("file") || type == QLatin1String("pdf"))
        return BlockKind::file;
    return BlockKind::none;
}

QString fileCardName(const std::optional<QString> &fileName)
{
    return fileName ? *fileName : QStringLiteral("Материал");
}

QString fileCardSymbol(const QString &type)
{
    return type == QLatin1String("pdf") ? QStringLiteral("doc.richtext") : QStringLiteral("doc.fill");
}

QString playerTime(qint64 ms)
{
    // To the nearest second, for the place and the length alike: a recording
    // of 3.99 s reads "0:04" while it plays and at its end, where the place
    // reached (a little past the decoder's first estimate) becomes its length.
    const qint64 total = (std::clamp<qint64>(ms, 0, std::numeric_limits<qint64>::max() - 500) + 500) / 1000;
    const qint64 h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

} // namespace Student
