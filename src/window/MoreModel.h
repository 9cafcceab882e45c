#pragma once

// The directory of the section "Ещё": 25 destinations in 5 groups, each an
// in-app section or a page of the school's web administration, and the
// folded search over them.

#include "window/NavNames.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace Window {

struct MoreItem {
    QUuid id;
    QString title;
    QString icon;
    QString path;                  // on the web administration, "/admin/..."
    std::optional<Section> native; // the in-app section; absent for a web page
};

struct MoreGroup {
    QUuid id;
    QString label;
    QList<MoreItem> items;
};

namespace MoreDirectory {

// The 5 groups with their 25 items, in order.
QList<MoreGroup> build();

// The groups for `query`: all of them when the folded query is empty; else
// the items whose title immediately followed by their path contains the
// folded query, in their groups (groups left without items are dropped).
QList<MoreGroup> filtered(const QList<MoreGroup> &groups, const QString &query);

// The notification switches show only while the query is empty (untrimmed).
inline bool showsNotifications(const QString &query) { return query.isEmpty(); }

} // namespace MoreDirectory

} // namespace Window
