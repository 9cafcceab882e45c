// The label that keeps its laid-out line draws pixel for pixel what QLabel
// draws, at one and two device pixels a point, for the texts, fonts,
// alignments and sizes the cards use; it lays its line out again when the
// text or the font changes, and leaves to QLabel what it can't draw as a kept
// line: a label narrower or lower than its text among them.
#include "ui/PlainLabel.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

QImage rendered(QLabel &label, int dpr = 1)
{
    QImage image(label.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(250, 250, 247));
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A QLabel and a PlainLabel alike in everything set here.
struct Pair {
    template <typename Set> explicit Pair(const Set &set)
    {
        for (QLabel *l : {static_cast<QLabel *>(&plain), &reference}) {
            l->setTextFormat(Qt::PlainText);
            set(*l);
        }
    }
    Ui::PlainLabel plain;
    QLabel reference;
};

QFont fontOf(int points, QFont::Weight weight, bool fixedDigits = false)
{
    QFont f = QApplication::font();
    f.setPointSize(points);
    f.setWeight(weight);
    return fixedDigits ? Ui::Theme::monospacedDigits(f) : f;
}

TEST(PlainLabel, DrawsWhatQLabelDraws)
{
    struct Case {
        const char *what;
        QString text;
        QFont font;
        Qt::Alignment align;
        int widthChange; // from the text's own width
        int heightChange;
        int margin = 0;
    };
    const Case cases[] = {
        {"a name", QStringLiteral("Анна Иванова16"), fontOf(11, QFont::DemiBold), Qt::AlignLeft | Qt::AlignVCenter, 0, 0},
        {"an amount at the right", QStringLiteral("1 016 ₽"), fontOf(17, QFont::Bold, true), Qt::AlignRight | Qt::AlignVCenter, 40, 0},
        {"a time, wider place", QStringLiteral("09:27"), fontOf(8, QFont::Normal), Qt::AlignLeft | Qt::AlignVCenter, 25, 9},
        {"centred, taller place", QStringLiteral("NEW"), fontOf(7, QFont::Bold), Qt::AlignCenter, 11, 13},
        {"at the top", QStringLiteral("+7 (916) 016-16-16"), fontOf(9, QFont::Normal), Qt::AlignHCenter | Qt::AlignTop, 7, 6},
        {"at the bottom right", QStringLiteral("Курс рисования"), fontOf(10, QFont::Medium), Qt::AlignRight | Qt::AlignBottom, 3, 5},
        {"narrower than its text", QStringLiteral("Индивидуальное сопровождение"), fontOf(10, QFont::Normal), Qt::AlignLeft | Qt::AlignVCenter, -37, 0},
        {"narrower, at the right", QStringLiteral("client16@mail.ru"), fontOf(9, QFont::Normal), Qt::AlignRight | Qt::AlignVCenter, -20, 0},
        {"narrower, inside a margin", QStringLiteral("Индивидуальное сопровождение"), fontOf(10, QFont::Normal), Qt::AlignLeft | Qt::AlignVCenter, -30, 0, 5},
        {"lower, inside a margin", QStringLiteral("Акварель с нуля"), fontOf(12, QFont::Normal), Qt::AlignHCenter | Qt::AlignVCenter, 0, -4, 4},
        {"lower than its text", QStringLiteral("Скетчинг"), fontOf(12, QFont::Normal), Qt::AlignLeft | Qt::AlignVCenter, 0, -6},
        {"spaces at both ends", QStringLiteral("  цена 5 000 ₽  "), fontOf(9, QFont::Normal), Qt::AlignRight | Qt::AlignVCenter, 4, 0},
        {"latin and digits", QStringLiteral("LTV 120 000 ₽ · LOYAL"), fontOf(8, QFont::DemiBold), Qt::AlignLeft | Qt::AlignVCenter, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pair pair([&](QLabel &l) {
            l.setFont(c.font);
            l.setAlignment(c.align);
            l.setMargin(c.margin);
            QPalette pal = l.palette();
            pal.setColor(QPalette::WindowText, QColor(60, 60, 67, 153));
            l.setPalette(pal);
            l.setText(c.text);
        });
        const QSize natural = pair.reference.sizeHint();
        const QSize size(natural.width() + c.widthChange, natural.height() + c.heightChange);
        pair.plain.resize(size);
        pair.reference.resize(size);
        for (const int dpr : {1, 2}) {
            SCOPED_TRACE(dpr);
            const QImage mine = rendered(pair.plain, dpr);
            // A text cut at the label's edge is QLabel's to draw.
            EXPECT_EQ(pair.plain.paintedFromKeptLine(), c.widthChange >= 0 && c.heightChange >= 0);
            EXPECT_EQ(mine, rendered(pair.reference, dpr));
        }
    }
}

TEST(PlainLabel, LaysTheLineOutAgainWhenTheTextOrFontChanges)
{
    Pair pair([](QLabel &l) {
        l.setText(QStringLiteral("Анна Иванова0"));
        l.resize(220, 30);
    });
    ASSERT_EQ(rendered(pair.plain), rendered(pair.reference));
    const QImage before = rendered(pair.plain);

    for (QLabel *l : {static_cast<QLabel *>(&pair.plain), &pair.reference})
        l->setText(QStringLiteral("Светлана Козлова7"));
    const QImage renamed = rendered(pair.plain);
    EXPECT_NE(renamed, before);
    EXPECT_EQ(renamed, rendered(pair.reference));

    for (QLabel *l : {static_cast<QLabel *>(&pair.plain), &pair.reference})
        l->setFont(fontOf(14, QFont::Bold));
    const QImage bolder = rendered(pair.plain);
    EXPECT_NE(bolder, renamed);
    EXPECT_EQ(bolder, rendered(pair.reference));
    EXPECT_TRUE(pair.plain.paintedFromKeptLine());
}

TEST(PlainLabel, LeavesToQLabelWhatItCannotDrawAsOneLine)
{
    struct Case {
        const char *what;
        std::function<void(QLabel &)> set;
    };
    const Case cases[] = {
        {"two lines", [](QLabel &l) { l.setText(QStringLiteral("Первая строка\nвторая")); }},
        {"wrapped", [](QLabel &l) { l.setWordWrap(true); l.setText(QStringLiteral("Длинный текст, который переносится")); }},
        {"a tab", [](QLabel &l) { l.setText(QStringLiteral("A\tB")); }},
        {"disabled", [](QLabel &l) { l.setEnabled(false); l.setText(QStringLiteral("Недоступно")); }},
        {"underlined", [](QLabel &l) { QFont f = l.font(); f.setUnderline(true); l.setFont(f); l.setText(QStringLiteral("Ссылка")); }},
        {"rich text", [](QLabel &l) { l.setTextFormat(Qt::RichText); l.setText(QStringLiteral("<b>Жирный</b> текст")); }},
        {"selectable", [](QLabel &l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); l.setText(QStringLiteral("Выделяемый")); }},
        {"right to left", [](QLabel &l) { l.setText(QStringLiteral("שלום")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pair pair(c.set);
        pair.plain.resize(180, 40);
        pair.reference.resize(180, 40);
        const QImage mine = rendered(pair.plain);
        EXPECT_FALSE(pair.plain.paintedFromKeptLine());
        EXPECT_EQ(mine, rendered(pair.reference));
    }
}

} // namespace

namespace {

// A kept line drawn again and again in rects of any origin (a pill centred at
// half a pixel) gives what drawText gives for the same rect each time.
TEST(KeptLine, DrawsWhatDrawTextDrawsInAnyRect)
{
    struct Case {
        QString text;
        QRectF rect;
        int align;
    };
    const Case cases[] = {
        {QStringLiteral("Сегодня"), QRectF(612.5, 3.5, 71, 23), Qt::AlignCenter},
        {QStringLiteral("16"), QRectF(0, 0, 32, 32), Qt::AlignCenter},
        {QStringLiteral("Вчера"), QRectF(10.25, 2.75, 30, 12), Qt::AlignCenter}, // lower than the text: cut
        {QStringLiteral("1 024 ₽"), QRectF(3, 4, 120, 30), int(Qt::AlignRight | Qt::AlignBottom)},
        {QStringLiteral("Понедельник, 21 декабря"), QRectF(1.5, 0, 60, 20), int(Qt::AlignLeft | Qt::AlignVCenter)},
    };
    const QFont font = fontOf(10, QFont::DemiBold);
    QWidget device;
    Ui::KeptLine line;
    for (const int dpr : {1, 2, 2}) { // the second time at 2 from the kept line
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(dpr));
            const auto paint = [&](bool kept) {
                QImage image(200 * dpr, 40 * dpr, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(dpr);
                image.fill(QColor(242, 240, 247));
                QPainter p(&image);
                p.setFont(QFont(font, &device));
                p.setPen(QColor(60, 60, 67, 153));
                if (kept)
                    line.draw(p, c.rect.translated(-c.rect.x() + std::fmod(c.rect.x(), 1.0), 0), c.align, c.text, font, &device);
                else
                    p.drawText(c.rect.translated(-c.rect.x() + std::fmod(c.rect.x(), 1.0), 0), c.align, c.text);
                return image;
            };
            EXPECT_EQ(paint(true), paint(false));
        }
    }
}

// The lines every widget shares (icon glyphs, card numbers) are kept by text,
// font and resolution: the same text in another font or on a denser device,
// or drawn off the GUI thread, is still what drawText draws; a decorated font
// and a text of two lines are left to drawText.
TEST(KeptLine, SharedLinesDrawWhatDrawTextDrawsForEachFontAndDevice)
{
    struct Case {
        QString text;
        QFont font;
        int dpi;
        bool kept;
    };
    QFont underlined = fontOf(12, QFont::Normal);
    underlined.setUnderline(true);
    const Case cases[] = {
        {QStringLiteral("12"), fontOf(10, QFont::Bold), 96, true},
        {QStringLiteral("12"), fontOf(14, QFont::Bold), 96, true},   // the same text, another size
        {QStringLiteral("12"), fontOf(10, QFont::Normal), 96, true}, // another weight
        {QStringLiteral("12"), fontOf(10, QFont::Bold), 192, true},  // a denser device
        {QStringLiteral("12"), fontOf(10, QFont::Bold), 96, true},   // back to the first, kept
        {QStringLiteral("Свернуть"), underlined, 96, false},
        {QStringLiteral("два\nряда"), fontOf(10, QFont::Normal), 96, false},
    };
    const auto paint = [](const Case &c, bool shared, bool *kept = nullptr) {
        QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(qRound(c.dpi / 0.0254));
        image.setDotsPerMeterY(qRound(c.dpi / 0.0254));
        image.fill(QColor(242, 240, 247));
        QPainter p(&image);
        p.setFont(c.font);
        p.setPen(Qt::white);
        const QRectF rect(0.5, 0, 119, 60);
        if (shared) {
            const bool drewKept = Ui::drawSharedLine(p, rect, Qt::AlignCenter, c.text, c.font, &image);
            if (kept)
                *kept = drewKept;
        } else {
            p.drawText(rect, Qt::AlignCenter, c.text);
        }
        return image;
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text.toStdString() + " " + c.font.toString().toStdString() + " at "
                         + std::to_string(c.dpi) + " dpi, round " + std::to_string(round));
            bool kept = false;
            EXPECT_EQ(paint(c, true, &kept), paint(c, false));
            EXPECT_EQ(kept, c.kept);
        }
    }
    // Off the GUI thread nothing is kept, and the pixels are drawText's.
    const Case &first = cases[0];
    QImage offThread;
    bool keptOffThread = true;
    std::thread([&] { offThread = paint(first, true, &keptOffThread); }).join();
    EXPECT_EQ(offThread, paint(first, false));
    EXPECT_FALSE(keptOffThread);
}

} // namespace
