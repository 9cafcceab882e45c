// The review rules: onlyPending and search, the photo rule, which question
// shows which photo and the general block for the rest.
#include "homework/ReviewLogic.h"

#include <gtest/gtest.h>

using namespace Homework;
using Models::AssignmentAttachment;
using Models::AssignmentMaskQuestion;
using Models::AssignmentReviewItem;

namespace {

// The arguments start with the name because most cases need just that, while the aggregate below
// starts with the url. Omitted parts stay nullopt rather than empty strings, so the rules see them
// as absent.
AssignmentAttachment file(std::optional<QString> name, std::optional<QString> type = std::nullopt,
                          std::optional<QString> url = std::nullopt)
{
    return {std::move(url), std::move(name), std::move(type)};
}

// Status, student and course can each be missing, and a missing one stays unset in the item. A
// given student has a first name but no last name or email, so a search hit on a person can come
// from the first name alone.
AssignmentReviewItem report(const QString &id, std::optional<QString> status, const QString &title,
                            std::optional<QString> first = std::nullopt, std::optional<QString> course = std::nullopt)
{
    AssignmentReviewItem i;
    i.id = id;
    i.assignmentId = QStringLiteral("a");
    i.assignmentTitle = title;
    i.status = std::move(status);
    if (first)
        i.student = AssignmentReviewItem::Student{QStringLiteral("u"), first, std::nullopt, std::nullopt};
    if (course)
        i.course = AssignmentReviewItem::Ref{QStringLiteral("c"), *course};
    return i;
}

AssignmentMaskQuestion question(const QString &id, const QString &type)
{
    AssignmentMaskQuestion q;
    q.id = id;
    q.type = type;
    q.questionText = QStringLiteral("?");
    return q;
}

// Gives one entry per attachment, falling back from the name to the url and then to "-", so a
// comparison also checks the count and the order.
QStringList names(const QList<AssignmentAttachment> &list)
{
    QStringList out;
    for (const auto &a : list)
        out << a.filename.value_or(a.url.value_or(QStringLiteral("-")));
    return out;
}

} // namespace

TEST(ReviewLogic, OnlyPendingAndSearch)
{
    // Report 3 has no status and report 4 writes it with a capital S. Neither counts as pending,
    // because the status is matched exactly, which leaves 1 and 5.
    const QList<AssignmentReviewItem> items{
        report("1", QStringLiteral("submitted"), QStringLiteral("Дыхание"), QStringLiteral("Анна")),
        report("2", QStringLiteral("passed"), QStringLiteral("Сон"), QStringLiteral("Вера")),
        report("3", std::nullopt, QStringLiteral("Сон")),
        report("4", QStringLiteral("Submitted"), QStringLiteral("Питание"), std::nullopt, QStringLiteral("Марафон мам")),
        report("5", QStringLiteral("submitted"), QStringLiteral("Йога"), std::nullopt, QStringLiteral("Марафон мам")),
    };
    // The ids are listed in the order of the input, which the filter must keep.
    struct Case { bool pending; const char *query; QStringList ids; };
    // Both rules apply together. For " \tаНнА " the blanks at the ends go, case is ignored, "Анна"
    // of report 1 matches, and its status lets it through. "марафон" finds 4 and 5 by their course
    // title, as neither has a student.
    const Case cases[] = {
        {true, "", {"1", "5"}},
        {false, "", {"1", "2", "3", "4", "5"}},
        {true, " \tаНнА ", {"1"}},
        {false, "марафон", {"4", "5"}},
        {false, "без имени", {}},        // a report without a student is found only by title or subtitle
        {true, "\nанна", {}},           // line breaks are not trimmed
        {true, "\u00a0анна\u2009", {"1"}}, // so are the no-break and thin spaces
        {false, "СОН", {"2", "3"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.query);
        QStringList got;
        for (const auto &i : filtered(items, k.pending, QString::fromUtf8(k.query)))
            got << i.id;
        EXPECT_EQ(got, k.ids);
    }
}

TEST(ReviewLogic, PhotoRule)
{
    struct Case { AssignmentAttachment a; bool photo; };
    // The mimetype is matched with its case, so "IMAGE/PNG" does not count and the .pdf name
    // decides. The extension ignores case, so "A.JPEG" is a photo. With neither name nor url there
    // is nothing to judge by, and the answer is no.
    const Case cases[] = {
        {file(QStringLiteral("a.pdf"), QStringLiteral("IMAGE/PNG")), false},
        {file(QStringLiteral("a.pdf"), QStringLiteral("image/png")), true},
        {file(QStringLiteral("A.JPEG")), true},
        {file(std::nullopt, std::nullopt, QStringLiteral("/u/x.webp")), true},
        {file(QStringLiteral("doc.txt"), std::nullopt, QStringLiteral("/u/x.png")), false}, // the name wins over the url
        {file(QStringLiteral("x.gif")), true},
        {file(std::nullopt), false},
        {file(QStringLiteral("scan.pdf"), QStringLiteral("application/pdf")), false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(names({k.a}).join(QString()).toStdString());
        EXPECT_EQ(isPhoto(k.a), k.photo);
    }
}

TEST(ReviewLogic, PhotosOfQuestionsAndTheGeneralBlock)
{
    // A photo belongs to a question when its name starts with the id and an underscore, with or
    // without "question_" before it. The underscore matters: without it "q7" would also claim
    // "q70_c.jpg".
    const QList<AssignmentAttachment> photos{file(QStringLiteral("q7_a.jpg")), file(QStringLiteral("question_q7_b.png")),
                                             file(QStringLiteral("q70_c.jpg")), file(QStringLiteral("t1_d.jpg")),
                                             file(QStringLiteral("e.jpg"))};
    EXPECT_EQ(names(photosOf(photos, QStringLiteral("q7"))), (QStringList{"q7_a.jpg", "question_q7_b.png"}));
    EXPECT_EQ(names(photosOf(photos, QStringLiteral("q70"))), (QStringList{"q70_c.jpg"}));

    // Of these two only the file question claims photos, so q7's pair leaves the general block.
    // "q70_c.jpg" stays there because no question q70 is in the list.
    const QList<AssignmentMaskQuestion> questions{question("q7", "file"), question("t1", "text")};
    // A photo named after a text question goes to the general block, not nowhere.
    EXPECT_EQ(names(otherPhotos(photos, questions)), (QStringList{"q70_c.jpg", "t1_d.jpg", "e.jpg"}));
    // A report without questions shows all its photos there.
    EXPECT_EQ(otherPhotos(photos, {}).size(), photos.size());
}

TEST(ReviewLogic, Texts)
{
    AssignmentMaskQuestion q = question("q", "text");
    // Blanks and line breaks around the text are dropped before the number is put in front, and
    // the number is the one passed in.
    q.questionText = QStringLiteral("  \n Сколько спит малыш? \n");
    EXPECT_EQ(questionTitle(2, q), QStringLiteral("2. Сколько спит малыш?"));
    // The placeholder is for display only: the search case "без имени" above finds nothing.
    EXPECT_EQ(studentName(report("1", std::nullopt, QStringLiteral("Т"))), QStringLiteral("Без имени"));
}

#include <QImageReader>

TEST(ReviewLogic, ReportPhotoFormatsCanBeRead)
{
    // Qt reads some formats, webp among them, through image plugins loaded at run time. Without
    // the plugin the code still builds and the photos just fail to decode, so the list is checked
    // here.
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char *f : {"jpeg", "png", "webp"})
        EXPECT_TRUE(formats.contains(f)) << f;
}
