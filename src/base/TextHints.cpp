/*
 * Guesses a name from the part of an address before "@": placeholder domains are refused first,
 * then digits and plus signs are dropped and the first character is raised.
 */
#include "base/TextHints.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace Lumera {

namespace {
// The characters (grapheme clusters) of a text.
QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() > 0) {
        const qsizetype end = finder.position();
        if (end <= start)
            break;
        out << text.mid(start, end - start);
        start = end;
    }
    return out;
}
} // namespace

std::optional<QString> emailNameHint(const std::optional<QString> &email)
{
    if (!email)
        return std::nullopt;
    const qsizetype at = email->indexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    // The "@" stays in `domain`, so a prefix matches only from its start: "@example.org" is
    // refused, "@my.example.org" is not.
    const QString domain = email->mid(at).toLower();
    static const char *const kPlaceholders[] = {"@fake.", "@temp.local", "@merged.local",
                                                "@noemail.", "@deleted.local", "@example."};
    for (const char *prefix : kPlaceholders) {
        if (domain.startsWith(QLatin1String(prefix)))
            return std::nullopt;
    }
    QString kept;
    for (const QString &ch : graphemes(email->left(at))) {
        const char32_t first = ch.toUcs4().value(0);
        // "anna22+1" keeps "anna", which ends as "Anna"; "phone7900" keeps just "phone" and is
        // refused below.
        if (ch == QLatin1String("+") || QChar::isNumber(first))
            continue;
        kept += ch;
    }
    if (kept.isEmpty() || kept.toLower() == QLatin1String("phone"))
        return std::nullopt;
    // A whole cluster is raised, so a letter written with a separate combining mark keeps it.
    const QString head = graphemes(kept).value(0, kept.left(1));
    return head.toUpper() + kept.mid(head.size());
}

} // namespace Lumera
