#pragma once

// The change history: the client's timeline grouped by day, 20 entries at
// first and 50 more per click; an entry of a dialog opens that dialog in the
// inline chat at its message.

#include "clientcard/CollapsibleCard.h"

#include <optional>

namespace ClientCard {

class HistoryCard : public CollapsibleCard {
    Q_OBJECT
public:
    HistoryCard(ClientCardStore &store, QWidget *parent = nullptr);

    // The entry under the pointer among the entries of a dialog.
    const std::optional<QString> &hoveredEventId() const { return m_hovered; }
    void setHovered(const std::optional<QString> &id);

signals:
    void hoveredChanged();

private:
    void rebuild();

    ClientCardStore &m_store;
    std::optional<QString> m_hovered;
};

} // namespace ClientCard
