#pragma once

// One entry of the client's timeline in the detail sheet: the kind's badge,
// title, channel chip, subtitle, time and amount.

#include "records/ClientEvent.h"

#include <QColor>
#include <QWidget>

namespace LocalAI {

class EventRow : public QWidget {
    Q_OBJECT
public:
    EventRow(const Models::ClientEvent &event, QColor accent, QWidget *parent = nullptr);

    // The colour of a kind's badge.
    static QColor kindColor(Models::ClientEventKind kind, const QColor &accent);
};

} // namespace LocalAI
