#include "base/SafeFileName.h"

#include <gtest/gtest.h>
#include <vector>

using Lumera::safeFileName;

TEST(SafeFileName, CleansServerNames)
{
    struct Row {
        QString name;
        QString expected;
    };
    const QString fb = QStringLiteral("file");
    const std::vector<Row> rows{
        {"report.pdf", "report.pdf"},
        {"Отчёт за март.xlsx", "Отчёт за март.xlsx"},
        {"report/2024.pdf", "report_2024.pdf"},
        {"..\\..\\etc\\passwd", "_._.._etc_passwd"},
        {"../../.bashrc", "_._.._.bashrc"},
        {"/etc/passwd", "_etc_passwd"},
        {"a.b", "a.b"},
        {".hidden", "_hidden"},
        {"..a", "_.a"},
        {QStringLiteral("in\u0000voice\n.pdf"), "invoice.pdf"},
        {QStringLiteral("tab\there\u007F\u0085.txt"), "tabhere.txt"},
        // a right-to-left override would show "invoice\u202Efdp.exe" as "invoiceexe.pdf"
        {QStringLiteral("invoice\u202Efdp.exe"), "invoicefdp.exe"},
        {"", fb},
        {".", fb},
        {"..", fb},
        {"...", fb},
        {" . . ", fb},
        {"   ", fb},
        {QStringLiteral("\u0000\u0001"), fb},
        {"  name  ", "  name  "},
        {"😀.png", "😀.png"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(safeFileName(row.name, fb), row.expected) << row.name.toStdString();
}

TEST(SafeFileName, LongNamesKeepTheirExtension)
{
    const QString fb = QStringLiteral("file");
    // ASCII: cut to 200 bytes, ".pdf" kept.
    const QString ascii = safeFileName(QString(300, QLatin1Char('a')) + QStringLiteral(".pdf"), fb);
    EXPECT_EQ(ascii, QString(196, QLatin1Char('a')) + QStringLiteral(".pdf"));

    // Cyrillic letters are two bytes each: never half a letter.
    const QString cyr = safeFileName(QString(150, QChar(0x0436)) + QStringLiteral(".docx"), fb);
    EXPECT_LE(cyr.toUtf8().size(), 200);
    EXPECT_EQ(cyr, QString(97, QChar(0x0436)) + QStringLiteral(".docx"));

    // Emoji are surrogate pairs in UTF-16 and four bytes in UTF-8.
    QString emoji;
    for (int i = 0; i < 80; ++i)
        emoji += QStringLiteral("😀");
    const QString cut = safeFileName(emoji + QStringLiteral(".png"), fb);
    EXPECT_EQ(cut, emoji.left(2 * 49) + QStringLiteral(".png"));
    EXPECT_FALSE(cut.toUtf8().contains("\xEF\xBF\xBD")); // no broken surrogate became U+FFFD

    // A letter under a very long run of combining marks is one character;
    // it is cut between code points rather than dropped whole.
    const QString marks = QStringLiteral("e") + QString(300, QChar(0x0301)) + QStringLiteral(".txt");
    const QString cutMarks = safeFileName(marks, fb);
    EXPECT_LE(cutMarks.toUtf8().size(), 200);
    EXPECT_TRUE(cutMarks.startsWith(QLatin1Char('e')));
    EXPECT_TRUE(cutMarks.endsWith(QStringLiteral(".txt")));

    // An "extension" too long to be one is not kept whole.
    const QString longExt = safeFileName(QStringLiteral("a.") + QString(300, QLatin1Char('b')), fb);
    EXPECT_EQ(longExt.toUtf8().size(), 200);
    EXPECT_TRUE(longExt.startsWith(QStringLiteral("a.b")));

    // A name the fuzzer found: Qt's boundary finder splits the pair of
    // U+C0000 (unassigned) among U+1000 and replacement characters, and the
    // halves counted one byte each; the cut came out at 201 bytes.
    const QString found = QString::fromUtf8(QByteArray::fromBase64(
        "4SzhAOHhgICAgICAgICAgICAgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACAgPOAgICAgICAgICAgICAgPPz8/Pz8/"
        "Pz8/Pz8/Pz8/Pz8/Pz8/Pz8wAAAC/z8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/"
        "Pz8/Pz8/Pz8/PzAAAAAD8AAAAAAAAAAAAAAAAA4eEAA+EAQAMA"));
    const QString cutFound = safeFileName(found, fb);
    EXPECT_LE(cutFound.toUtf8().size(), 200);
    EXPECT_TRUE(cutFound.contains(QString::fromUcs4(U"\U000C0000", 1))) << "the pair is kept whole";

    // Exactly 200 bytes stays as it is.
    const QString exact = QString(196, QLatin1Char('x')) + QStringLiteral(".pdf");
    EXPECT_EQ(safeFileName(exact, fb), exact);
}

TEST(SafeFileName, ANameCutToSpacesIsNoName)
{
    struct Row {
        const char *what;
        QString name;
        QString expected;
    };
    const QString fb = QStringLiteral("file.bin");
    const QString ya = QStringLiteral("я"); // two bytes of UTF-8
    const QString nbsp(1, QChar(0x00A0));  // a space of two bytes
    const std::vector<Row> rows{
        {"spaces, then a letter past the limit", QString(199, u' ') + ya, fb},
        {"spaces, then an emoji past the limit", QString(199, u' ') + QStringLiteral("😀"), fb},
        {"no-break spaces, then a letter past the limit", nbsp.repeated(100) + ya, fb},
        {"spaces, a letter, an extension", QString(199, u' ') + ya + QStringLiteral(".txt"),
         QString(196, u' ') + QStringLiteral(".txt")},
        {"spaces and a letter that fit", QString(198, u' ') + ya, QString(198, u' ') + ya},
        {"spaces, then two letters past the limit", QString(197, u' ') + ya + ya, QString(197, u' ') + ya},
        {"a leading dot keeps its stand-in", QStringLiteral(".") + QString(199, u' ') + ya,
         QStringLiteral("_") + QString(199, u' ')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString once = safeFileName(row.name, fb);
        EXPECT_EQ(once, row.expected);
        EXPECT_LE(once.toUtf8().size(), 200);
        EXPECT_EQ(safeFileName(once, fb), once) << "cleaning a clean name changes nothing";
    }
}
