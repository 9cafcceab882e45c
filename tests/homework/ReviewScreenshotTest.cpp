// The review list at 1440×900 with a report open: text, checkbox and number
// answers, a question's photos and the general block; saved under
// <build>/screenshots/.
#include "Await.h"
#include "TestSession.h"

#include "homework/AssignmentReviewDetail.h"
#include "homework/AssignmentsView.h"
#include "homework/PhotoCell.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Makes a real, decodable picture in memory: a flat 320×240 field with a darker ellipse from about
// x 90 to 230 and y 70 to 170. The colour tells the pictures apart on the screenshot.
QByteArray png(const QColor &color)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setBrush(color.darker(140));
    p.drawEllipse(QPoint(160, 120), 70, 50);
    // The painter must let go of the image before it is encoded.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Report s1 exercises the detail pane. Its textAnswer is JSON inside a JSON string, hence the
// backslashes, which the raw literal passes on untouched. The questions arrive out of order and
// carry their own order numbers, the checkbox answer holds option ids, and q5 has no answer. By
// their names q4_a and q4_b belong to q4, extra.png to no question, and the PDF is no photo.
// Report s3 has a student with an email and no name.
const QByteArray kQueue = R"({"items":[
 {"id":"s1","assignmentId":"a1","assignmentTitle":"Дневник сна: режим дня","status":"submitted",
  "submittedAt":"2026-12-15T18:20:00.000Z",
  "student":{"id":"u1","firstName":"Анна","lastName":"Петрова"},
  "course":{"id":"c1","title":"Сон малыша"},"lesson":{"id":"l1","title":"День 1. Ритуалы"},
  "textAnswer":"{\"q1\":{\"value\":\"Купание, сказка, колыбельная.\\nСвет гасим в 20:30.\"},\"q2\":{\"value\":[\"o3\",\"o1\"]},\"q3\":{\"value\":\"10\"}}",
  "attachments":[{"url":"/uploads/q4_a.png","filename":"q4_a.png","mimetype":"image/png"},
                 {"url":"/uploads/q4_b.png","filename":"q4_b.png","mimetype":"image/png"},
                 {"url":"/uploads/extra.png","filename":"extra.png","mimetype":"image/png"},
                 {"url":"/uploads/diary.pdf","filename":"diary.pdf","mimetype":"application/pdf"}],
  "maskConfig":{"questions":[
    {"id":"q2","type":"checkbox","order":2,"questionText":"Что помогает малышу уснуть?",
     "options":[{"id":"o1","text":"Тёмная комната"},{"id":"o2","text":"Белый шум"},{"id":"o3","text":"Укачивание"}]},
    {"id":"q1","type":"text","order":1,"questionText":"  Опишите вечерний ритуал  "},
    {"id":"q3","type":"number","order":3,"questionText":"Сколько часов спал малыш?"},
    {"id":"q5","type":"text","order":4,"questionText":"Что было трудно?"},
    {"id":"q4","type":"file","order":5,"questionText":"Фото места для сна"}]}},
 {"id":"s2","assignmentId":"a1","assignmentTitle":"Дневник сна: режим дня","status":"submitted",
  "submittedAt":"2026-12-15T09:05:00.000Z","student":{"id":"u2","firstName":"Вера","lastName":"Смирнова"},
  "course":{"id":"c1","title":"Сон малыша"},"lesson":{"id":"l1","title":"День 1. Ритуалы"}},
 {"id":"s3","assignmentId":"a2","assignmentTitle":"Прикорм: первая неделя","status":"submitted",
  "submittedAt":"2026-12-14T12:40:00.000Z","student":{"id":"u3","email":"olga@example.ru"},
  "course":{"id":"c2","title":"Питание"},"lesson":{"id":"l7","title":"День 3"}}]})";

} // namespace

TEST(ReviewScreenshot, ListWithAReportOpen)
{
    TestSession ts;
    // The queue and the pictures are registered before the view exists, so no request can come too
    // early.
    ts.stub().on("GET", "/api/lms/education-center/submissions", StubReply::json(kQueue));
    for (const auto &[path, color] : {std::pair{"/uploads/q4_a.png", QColor(0xc8, 0xd8, 0xf0)},
                                      std::pair{"/uploads/q4_b.png", QColor(0xf0, 0xdc, 0xc8)},
                                      std::pair{"/uploads/extra.png", QColor(0xd0, 0xf0, 0xd0)}}) {
        // Only the three pictures get a route, each in its own colour; the PDF needs none, as it
        // gets no photo cell.
        StubReply r;
        r.body = png(color);
        r.contentType = "image/png";
        ts.stub().on("GET", path, r);
    }
    Homework::AdminAssignmentsReviewView view(ts.session());
    view.resize(1440, 900);
    view.show();
    // The report can be selected only once the queue has arrived.
    ASSERT_TRUE(spinUntil([&] { return !view.loading(); }));
    view.select(QStringLiteral("s1"));
    ASSERT_TRUE(view.detail());
    // The cells exist as soon as the report is open, but their pictures come over the network. The
    // grab has to wait until every cell has loaded, or it would show unfinished ones.
    const auto cells = view.detail()->findChildren<Homework::PhotoCell *>();
    EXPECT_EQ(cells.size(), 3); // two under the question, one in the general block; no PDF
    EXPECT_TRUE(spinUntil([&] { return std::all_of(cells.begin(), cells.end(), [](auto *c) { return c->loaded(); }); }));
    QDir dir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
    // Saving an image does not create directories. mkpath(".") makes the directory itself with any
    // missing parents and also succeeds when it is already there.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(view.grab().save(dir.filePath(QStringLiteral("homework-review.png"))));
}
