#pragma once

// The atlas: a tile for every section of the window but the atlas itself,
// and six groups of links to pages of the school's web administration.

#include "window/NavNames.h"

#include <QList>
#include <QString>

namespace Window {

struct AtlasLink {
    QString title;
    QString path; // appended to the service base URL
};

struct AtlasGroup {
    QString title;
    QList<AtlasLink> links;
};

namespace Atlas {

inline constexpr int kMinColumnWidth = 190;
inline constexpr int kSpacing = 10;

// The six web groups (30 links) in order.
QList<AtlasGroup> webGroups();
// Every section in case order except `atlas` (15).
QList<Section> sectionTiles();
// How many columns of at least kMinColumnWidth, kSpacing apart, fit `width` (at least 1).
int columnCount(int width);
// "Открыть в браузере: " followed by the site's host and the path.
QString linkTooltip(const QString &path);

} // namespace Atlas

} // namespace Window
