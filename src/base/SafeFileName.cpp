#include "base/SafeFileName.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace Lumera {

namespace {
constexpr qsizetype kMaxBytes = 200;
// An extension longer than this is not kept whole when cutting.
constexpr qsizetype kMaxExtensionBytes = 32;

bool dropped(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true; // C0 and C1 controls, NUL and DEL included
    if (c >= 0x202A && c <= 0x202E)
        return true; // embeddings and overrides
    if (c >= 0x2066 && c <= 0x2069)
        return true; // isolates
    return c == 0x200E || c == 0x200F || c == 0x061C; // direction marks
}

qsizetype utf8Size(const QString &text)
{
    return text.toUtf8().size();
}

// The longest start of `text` that fits in `bytes` bytes of UTF-8 and ends
// on a character (grapheme) boundary.
QString cutToBytes(const QString &text, qsizetype bytes)
{
    if (utf8Size(text) <= bytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = 0;
    qsizetype used = 0;
    while (finder.toNextBoundary() > 0) {
        const qsizetype end = finder.position();
        // Qt's finder can put a boundary inside a surrogate pair (seen with
        // unassigned characters of the higher planes); each half alone would
        // count as one byte of UTF-8 instead of the pair's four.
        if (end < text.size() && text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate())
            continue;
        used += utf8Size(text.mid(fits, end - fits));
        if (used > bytes)
            break;
        fits = end;
    }
    if (fits == 0) {
        // One huge cluster (a letter under hundreds of marks): cut between
        // code points instead, never inside a surrogate pair.
        used = 0;
        while (fits < text.size()) {
            const qsizetype step = text.at(fits).isHighSurrogate() && fits + 1 < text.size() ? 2 : 1;
            used += utf8Size(text.mid(fits, step));
            if (used > bytes)
                break;
            fits += step;
        }
    }
    return text.left(fits);
}

bool onlyDotsAndSpaces(const QString &name)
{
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == QLatin1Char('.') || c.isSpace(); });
}
} // namespace

QString safeFileName(const QString &serverName, const QString &fallback)
{
    QString name;
    name.reserve(serverName.size());
    for (char32_t c : serverName.toUcs4()) {
        if (dropped(c))
            continue;
        if (c == U'/' || c == U'\\')
            c = U'_';
        name += QString::fromUcs4(&c, 1);
    }

    if (onlyDotsAndSpaces(name))
        return fallback;

    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');

    if (utf8Size(name) > kMaxBytes) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        QString extension = dot > 0 ? name.mid(dot) : QString();
        if (utf8Size(extension) > kMaxExtensionBytes)
            extension.clear();
        const QString stem = extension.isEmpty() ? name : name.left(dot);
        name = cutToBytes(stem, kMaxBytes - utf8Size(extension)) + extension;
        // Cutting may leave nothing but spaces (many spaces before one long
        // letter): such a name is no name, now or when cleaned again.
        if (onlyDotsAndSpaces(name))
            return fallback;
    }
    return name;
}

} // namespace Lumera
