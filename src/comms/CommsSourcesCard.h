#pragma once

// "Откуда идут сообщения": the sources grouped by route, each an expandable row.

#include "comms/CommsKit.h"
#include "comms/CommsRecords.h"

#include <QSet>

namespace Comms {

class CommsSourceRow : public QWidget {
    Q_OBJECT
public:
    // `expanded` is kept by the screen (the row's identity: route and key), so
    // an opened row stays open across reloads.
    CommsSourceRow(const CommsSource &source, QSet<QString> &expanded, QWidget *parent = nullptr);
    bool isExpanded() const;
    void toggle();

private:
    QSet<QString> &m_expanded;
    QString m_id;
    QWidget *m_details;
};

class CommsSourcesCard : public CommsCard {
    Q_OBJECT
public:
    CommsSourcesCard(const CommsData &data, QSet<QString> &expanded, QWidget *parent = nullptr);
};

} // namespace Comms
