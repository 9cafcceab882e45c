#pragma once

// The toolbar's header buttons as a list of tokens (section titles, "gap" and
// "search"): the split around the search field, the drops of toolbar edit
// mode, and the editor's list operations.

#include "window/NavNames.h"

#include <QList>
#include <algorithm>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace Window {

// Moves the elements at `offsets` (indices into the list as it is) so that
// they stand, in their order, before the element that was at `toOffset`
// (toOffset == size() puts them at the end). Indices out of range are ignored.
template<typename T>
void moveOffsets(QList<T> &list, QList<qsizetype> offsets, qsizetype toOffset)
{
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    QList<T> moved;
    qsizetype before = 0;
    for (qsizetype o : offsets) {
        if (o < 0 || o >= list.size())
            continue;
        moved << list.at(o);
        if (o < toOffset)
            ++before;
    }
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
        if (*it >= 0 && *it < list.size())
            list.removeAt(*it);
    }
    qsizetype at = std::clamp<qsizetype>(toOffset - before, 0, list.size());
    for (const T &item : moved)
        list.insert(at++, item);
}

namespace HeaderLayout {

// Positions (in the whole list) of the tokens left and right of the first "search".
struct Split {
    QList<qsizetype> leading;
    QList<qsizetype> trailing;
    std::optional<qsizetype> search;
};
Split split(const QStringList &layout);

// Rocking direction in edit mode: +1 for an even index, -1 for an odd one
// (the index in the whole list, "search" included).
inline int rockDirection(qsizetype index) { return index % 2 == 0 ? 1 : -1; }
inline constexpr double kRockDegrees = 2.5;

// Sections, in sidebar order, that are not yet in the list.
QList<Section> addableSections(const QList<Section> &sectionOrder, const QStringList &layout);

} // namespace HeaderLayout

// Edit state of the toolbar and the drops onto its tokens and search field.
class HeaderBarState {
public:
    bool headerEditMode = false;
    std::optional<int64_t> draggedHeaderIndex;
    bool layoutConfigOpen = false;

    void longPressed() { headerEditMode = true; }
    void dragStarted(qsizetype index)
    {
        draggedHeaderIndex = index;
        headerEditMode = true;
    }
    // The done button: leaves edit mode (the caller saves).
    void done() { headerEditMode = false; }
    // A click on a header button switches sections only outside edit mode.
    bool buttonSwitchesSection() const { return !headerEditMode; }

    // Drop on the token at `target`: the dragged token lands just before it.
    // Returns false (nothing changed) when refused; on success the dragged
    // index is cleared and the caller saves.
    bool dropOnToken(QStringList &layout, qsizetype target);
    // Drop on the search field: the dragged token becomes the last of the
    // leading group.
    bool dropOnSearch(QStringList &layout);
};

// Editor operations ("Кнопки шапки"). Each returns whether the list changed.
namespace HeaderEditor {
// Removes the token at `index`; the "search" token is never removed.
bool removeAt(QStringList &layout, qsizetype index);
// Appends a section title when it is not in the list yet.
bool addSection(QStringList &layout, Section section);
bool addGap(QStringList &layout);
bool move(QStringList &layout, const QList<qsizetype> &offsets, qsizetype toOffset);
} // namespace HeaderEditor

} // namespace Window
