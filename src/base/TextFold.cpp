#include "base/TextFold.h"

namespace Lumera {

namespace {

bool isCombiningMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Letters folded without the Unicode tables: ASCII and the basic Cyrillic
// block. Returns 0 for anything else.
char16_t quickFold(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
    if (c >= 0x0410 && c <= 0x044F) {
        if (c == 0x0419 || c == 0x0439) // Й й: и with a breve
            return 0x0438;
        return c <= 0x042F ? char16_t(c + 0x20) : c;
    }
    if (c == 0x0401 || c == 0x0451) // Ё ё
        return 0x0435;
    return 0;
}

QString fullFold(QStringView text)
{
    const QString decomposed = text.toString().toCaseFolded().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    const char16_t *p = reinterpret_cast<const char16_t *>(decomposed.constData());
    const qsizetype n = decomposed.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        qsizetype len = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(p[i], p[i + 1]);
            len = 2;
        }
        if (!isCombiningMark(c)) {
            if (len == 2) {
                out.append(QChar(p[i]));
                out.append(QChar(p[i + 1]));
            } else {
                // Folding again after the marks are gone keeps "Ё" → "Е" + mark → "е".
                const char16_t q = quickFold(char16_t(c));
                out.append(QChar(q ? q : char16_t(c)));
            }
        }
        i += len - 1;
    }
    return out;
}

} // namespace

QString foldForSearch(QStringView text)
{
    // Most names and phrases are ASCII and Cyrillic: fold them directly.
    QString out(text.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const char16_t *src = reinterpret_cast<const char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t q = quickFold(src[i]);
        if (!q)
            return fullFold(text);
        dst[i] = q;
    }
    return out;
}

QString trimSpacesAndTabs(QStringView text)
{
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace Lumera
