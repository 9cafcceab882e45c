/*
 * Edits a header layout, a plain list of tokens, in place. A drag records an index in
 * HeaderBarState, and a drop takes that token out and inserts it elsewhere; both drop functions
 * keep the recorded index when they refuse. Positions refer to the whole list, so taking a token
 * out shifts those after it.
 */
#include "window/HeaderLayoutModel.h"

#include "window/LayoutPrefsModel.h"

namespace Window {

namespace HeaderLayout {

Split split(const QStringList &layout)
{
    Split out;
    const qsizetype search = layout.indexOf(LayoutPrefs::kSearchToken);
    for (qsizetype i = 0; i < layout.size(); ++i) {
        // Without a search token (indexOf gives -1) every position is leading. For [a, search, b],
        // leading is [0], search is 1 and trailing is [2].
        if (search < 0 || i < search)
            out.leading << i;
        else if (i > search)
            out.trailing << i;
    }
    if (search >= 0)
        out.search = search;
    return out;
}

QList<Section> addableSections(const QList<Section> &sectionOrder, const QStringList &layout)
{
    QList<Section> out;
    for (Section s : sectionOrder) {
        if (!layout.contains(sectionTitle(s)))
            out << s;
    }
    return out;
}

} // namespace HeaderLayout

bool HeaderBarState::dropOnToken(QStringList &layout, qsizetype target)
{
    if (!draggedHeaderIndex)
        return false;
    const int64_t from = *draggedHeaderIndex;
    if (from == target)
        return false;
    if (from < 0 || from >= layout.size())
        return false;
    const QString token = layout.takeAt(from);
    // Taking the token out moved the later positions down by one. In [a, b, c, d] with from 0 and
    // target 2, target becomes 1 and the result is [b, a, c, d].
    if (from < target)
        --target;
    layout.insert(std::clamp<qsizetype>(target, 0, layout.size()), token);
    draggedHeaderIndex.reset();
    return true;
}

bool HeaderBarState::dropOnSearch(QStringList &layout)
{
    if (!draggedHeaderIndex)
        return false;
    const int64_t from = *draggedHeaderIndex;
    if (from < 0 || from >= layout.size())
        return false;
    const qsizetype searchBefore = layout.indexOf(LayoutPrefs::kSearchToken);
    if (searchBefore < 0)
        return false;
    const QString token = layout.takeAt(from);
    const qsizetype search = layout.indexOf(LayoutPrefs::kSearchToken);
    // When the only search token is itself the one dragged, the second lookup finds nothing and it
    // returns to its old position; this still counts as a successful drop.
    layout.insert(search >= 0 ? search : searchBefore, token);
    draggedHeaderIndex.reset();
    return true;
}

namespace HeaderEditor {

bool removeAt(QStringList &layout, qsizetype index)
{
    if (index < 0 || index >= layout.size() || layout.at(index) == LayoutPrefs::kSearchToken)
        return false;
    layout.removeAt(index);
    return true;
}

bool addSection(QStringList &layout, Section section)
{
    const QString title = sectionTitle(section);
    if (layout.contains(title))
        return false;
    layout << title;
    return true;
}

bool addGap(QStringList &layout)
{
    layout << LayoutPrefs::kGapToken;
    return true;
}

bool move(QStringList &layout, const QList<qsizetype> &offsets, qsizetype toOffset)
{
    const QStringList before = layout;
    moveOffsets(layout, offsets, toOffset);
    return layout != before;
}

} // namespace HeaderEditor

} // namespace Window
