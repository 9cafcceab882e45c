#pragma once

// The student mode's pure rules: the sections of her window and the site
// pages, the course to continue, progress texts, lesson access and the
// addresses her screens may hand to the desktop.

#include "api/StudentLearning.h"
#include "records/Student.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace Student {

// The sections of the student window, in sidebar order.
enum class CSection { home, courses, shop, messages, more };

QList<CSection> allSections();
QString sectionTitle(CSection section);     // "Главная" ...
QString sectionSymbol(CSection section);    // "house" ...
std::optional<CSection> sectionFromTitle(const QString &title);

// One page of the student cabinet on the school's site.
struct SiteLink {
    QString title;
    QString symbol;
    QString path;   // starts "/client/lk/"
};
QList<SiteLink> moreLinks();
inline const QString kShopPath = QStringLiteral("/client/lk/shop");

// The base URL followed by the site path; absent when that forms no http(s) address.
std::optional<QUrl> sitePageUrl(const QString &path);

// The course the home page offers: the first with 0 < progress < 100, else the first.
std::optional<Models::ClientCourse> activeCourse(const QList<Models::ClientCourse> &courses);

// The filled fraction of a progress bar: below 0 → 0, 1 or more → 1, NaN → 1.
double clampedFraction(double value);
// The whole percent of a progress, cut toward zero; 0 for what is not finite
// or lies beyond the integer range.
qint64 wholePercent(double progress);
// "3/12 уроков · 25%" (the continue-learning card).
QString cardProgressLine(const Models::ClientCourse &course);
// "Пройден" at 100 % or more, else "3/12 уроков" (a course row).
QString courseStatusLine(const Models::ClientCourse &course);
// A course row shows its bar only for a course with lessons.
bool showsCourseBar(const Models::ClientCourse &course);

// Lesson access as the lesson list keeps it: lesson id → the last answer.
using AccessMap = QHash<QString, Api::LessonAccess>;
// Locked only by an answer whose hasAccess is false.
bool isLocked(const AccessMap &access, const QString &lessonId);
// The second line of a locked row: "Откроется <d MMM HH:mm>", else the
// reason as given, else "Урок пока закрыт".
QString lockedLabel(const std::optional<Api::LessonAccess> &access);
// "<n>. <title>" with n the row's place counted from 1.
QString lessonRowTitle(int rowIndex, const Models::ClientLesson &lesson);
// The stream id the access check sends: absent for an absent or empty one.
std::optional<QString> streamForCheck(const std::optional<QString> &streamId);

// The address "Скачать" may hand to the desktop: an http(s) address, or a
// server path starting with "/" put on the service's base URL; absent otherwise.
std::optional<QUrl> downloadUrl(const std::optional<QString> &url);
// A playable media address of an audio block: the same rule.
inline std::optional<QUrl> audioUrl(const std::optional<QString> &url) { return downloadUrl(url); }

// The content blocks the screen draws, chosen by exact type.
enum class BlockKind { none, text, divider, gallery, audio, file };
BlockKind blockKind(const QString &type);
// "Материал" when the block has no file name.
QString fileCardName(const std::optional<QString> &fileName);
// "doc.richtext" for "pdf", else "doc.fill".
QString fileCardSymbol(const QString &type);

// "1:05" / "1:02:03" for a player's time line, to the nearest second.
QString playerTime(qint64 ms);

} // namespace Student
