#pragma once

// A lesson's content blocks and video, and the text functions of lesson
// content: HTML to plain text, and the marathon day of a lesson title.

#include "api/Api.h"

#include <QStringList>
#include <QUuid>
#include <cstdint>

namespace Api {

// One content block of a lesson. `id` is made anew on every read and only
// tells blocks of one answer apart.
struct LessonBlock {
    QUuid id;
    QString type;                    // the server's block kind, "text" when not given
    std::optional<QString> text;     // plain text (HTML stripped)
    std::optional<QString> url;      // media or file address, absolute
    std::optional<QString> fileName;
    QStringList images;              // image addresses, absolute, in server order
    std::optional<QString> assetId;
};

struct LessonDetail {
    QString title;
    QList<LessonBlock> blocks;
};

// GET /api/lessons/<id>: the title ("Урок" when none) and the visible blocks.
QCoro::Task<LessonDetail> lessonDetail(QString lessonId, QString token);
// The reading of that answer's body.
LessonDetail readLessonDetail(const QByteArray &body);
// A video manifest address as lessonVideo() takes it: an http(s) address, or
// a path starting with "/" on the service's host; anything else is absent.
std::optional<QUrl> manifestURL(const QString &text);

// The lesson's video manifest address, or absent. Reads the lesson for the
// video block's asset id, then asks /api/lessons/<id>/video/access. The
// manifest is used when it is an http(s) address or a path starting with "/"
// (put on the service's host); anything else gives absent. Only transport
// failures (and an address that does not form) throw.
QCoro::Task<std::optional<QUrl>> lessonVideo(QString lessonId, QString token);

// Lesson HTML as plain text; absent for an absent or empty input.
std::optional<QString> stripHTML(const std::optional<QString> &html);

// The marathon day named in a lesson title ("3-й день", "Первый день марафона").
std::optional<int64_t> marathonDay(const QString &title);

} // namespace Api
