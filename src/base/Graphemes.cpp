/*
 * Steps through the text's grapheme boundaries and cuts at the one that closes the last wanted
 * character.
 */
#include "base/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Lumera {

QString firstGraphemes(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        // The position counts UTF-16 units, as left() does: "e" with a combining accent is one
        // character but two units.
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

} // namespace Lumera
