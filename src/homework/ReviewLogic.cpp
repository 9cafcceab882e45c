/*
 * Holds the decisions behind the report review as plain functions without state: each takes
 * records and returns a new list, a flag or a text. The photo functions build on each other:
 * photos picks the images out of a report, then photosOf and otherPhotos divide that list through
 * the same belongsTo test. Input order is kept in every returned list.
 */
#include "homework/ReviewLogic.h"

#include "base/Error.h"
#include "base/TextFold.h"

namespace Homework {

using Models::AssignmentAttachment;
using Models::AssignmentReviewItem;

QList<AssignmentReviewItem> filtered(const QList<AssignmentReviewItem> &items, bool onlyPending, const QString &query)
{
    // A query of blanks alone becomes empty here and then filters nothing out. The fields below
    // are lowered too, since the comparison itself is case-sensitive.
    const QString q = Lumera::trimSpacesAndTabs(query).toLower();
    QList<AssignmentReviewItem> out;
    for (const AssignmentReviewItem &i : items) {
        if (onlyPending && i.status != QStringLiteral("submitted"))
            continue;
        if (!q.isEmpty()) {
            const bool hit = (i.student && i.student->displayName().toLower().contains(q))
                || i.assignmentTitle.toLower().contains(q) || i.subtitle().toLower().contains(q);
            if (!hit)
                continue;
        }
        out << i;
    }
    return out;
}

bool isPhoto(const AssignmentAttachment &a)
{
    if (a.mimetype && a.mimetype->startsWith(QLatin1String("image/")))
        return true;
    // The url stands in only when there is no file name at all; a name that is present but empty
    // is used as it is and matches no extension.
    const QString name = (a.filename ? *a.filename : a.url.value_or(QString())).toLower();
    for (const char *ext : {".jpg", ".jpeg", ".png", ".gif", ".webp"})
        if (name.endsWith(QLatin1String(ext)))
            return true;
    return false;
}

QList<AssignmentAttachment> photos(const AssignmentReviewItem &item)
{
    QList<AssignmentAttachment> out;
    for (const AssignmentAttachment &a : item.attachments.value_or(QList<AssignmentAttachment>()))
        if (isPhoto(a))
            out << a;
    return out;
}

bool belongsTo(const AssignmentAttachment &photo, const QString &questionId)
{
    const QString name = photo.filename.value_or(QString());
    // The underscore ends the id, so question "1" takes "1_a.jpg" but not "12_a.jpg".
    return name.startsWith(questionId + QLatin1Char('_'))
        || name.startsWith(QStringLiteral("question_") + questionId + QLatin1Char('_'));
}

QList<AssignmentAttachment> photosOf(const QList<AssignmentAttachment> &photos, const QString &questionId)
{
    QList<AssignmentAttachment> out;
    for (const AssignmentAttachment &p : photos)
        if (belongsTo(p, questionId))
            out << p;
    return out;
}

QList<AssignmentAttachment> otherPhotos(const QList<AssignmentAttachment> &photos,
                                        const QList<Models::AssignmentMaskQuestion> &questions)
{
    QList<AssignmentAttachment> out;
    for (const AssignmentAttachment &p : photos) {
        bool shown = false;
        for (const auto &q : questions)
            if (q.type == QLatin1String("file") && belongsTo(p, q.id)) {
                shown = true;
                break;
            }
        if (!shown)
            out << p;
    }
    return out;
}

QString questionTitle(int position, const Models::AssignmentMaskQuestion &question)
{
    return QString::number(position) + QStringLiteral(". ") + question.questionText.trimmed();
}

QString studentName(const AssignmentReviewItem &item)
{
    return item.student ? item.student->displayName() : QStringLiteral("Без имени");
}

QString failureText(const std::exception &error, const QString &fallback)
{
    // The cast gives null for exceptions of other types, so their what() text never reaches the
    // caller; an own error with an empty description also ends in the fallback.
    if (const auto *own = dynamic_cast<const Lumera::Error *>(&error))
        if (!own->description().isEmpty())
            return own->description();
    return fallback;
}

} // namespace Homework
