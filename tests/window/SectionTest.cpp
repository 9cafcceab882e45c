// The sixteen sections: titles, symbols, identity by exact title.
#include "window/NavNames.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Window;

// Checks the section table from both sides: each section gives its title, id and symbol, and the
// title leads back to the same section. The expected lists run in the order of allSections, so
// moving a section there means moving its entries here. Lookup takes the exact title only, and a
// section hashes as its title does, which lets it serve as a set key.
TEST(Section, TitlesAndSymbolsInCaseOrder)
{
    const QStringList titles{"Пульс",   "Общение", "Центр связи", "Индивидуальные", "Комментарии", "Продажи",
                             "Сделки",  "Оплаты",  "Обучение",    "Задания",        "Курсы",       "Клиенты",
                             "Воронка", "Роботы",  "Атлас",       "Ещё"};
    const QStringList icons{"waveform.path.ecg", "bubble.left.and.bubble.right", "dot.radiowaves.left.and.right",
                            "person.crop.circle.badge.checkmark", "text.bubble", "chart.line.uptrend.xyaxis",
                            "briefcase", "creditcard", "graduationcap", "doc.text", "books.vertical", "person.2",
                            "chart.bar.xaxis", "gearshape.2", "square.grid.3x3", "ellipsis.circle"};
    // Fatal, because the loop uses the same index for the lists of sixteen entries.
    ASSERT_EQ(allSections.size(), 16u);
    for (size_t i = 0; i < allSections.size(); ++i) {
        EXPECT_EQ(sectionTitle(allSections[i]), titles[i]);
        EXPECT_EQ(sectionId(allSections[i]), titles[i]);
        EXPECT_EQ(sectionIcon(allSections[i]), icons[i]);
        EXPECT_EQ(sectionFromTitle(titles[i]), allSections[i]);
    }
}

TEST(Section, FromTitleIsExact)
{
    // Wrong case, a space before, a space after, Е in place of Ё, and a null string.
    for (const QString &text : {QStringLiteral("оплаты"), QStringLiteral(" Оплаты"), QStringLiteral("Оплаты "),
                                QStringLiteral("Еще"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(sectionFromTitle(text).has_value());
    }
}

TEST(Section, ASetHoldsEachCaseOnce)
{
    QSet<Section> set;
    for (Section s : allSections) {
        set.insert(s);
        // The second insert must change nothing; otherwise the set would end with 32.
        set.insert(s);
    }
    EXPECT_EQ(set.size(), 16);
    // Compared under the same seed, 7, since the seed is part of the result.
    EXPECT_EQ(qHash(Section::more, 7), qHash(QStringLiteral("Ещё"), 7));
}
