#pragma once

// The communications centre's small kit: verdict colours, Moscow times, the
// period and route tables, and the display rules of its cards (chart scale and
// labels, status words, history lines, source lines, number rows, titles).

#include "comms/CommsRecords.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

namespace Comms {

QColor commsGreen();    // #16A34A
QColor commsYellow();   // #D97706
QColor commsRed();      // #DC2626
QColor commsGrey();     // #9CA3AF
QColor commsDarkBar();  // #111827
QColor commsLightBar(); // #93C5FD
// "green", "yellow", "red" exactly; anything else grey.
QColor commsColor(const QString &level);

// The time in Moscow: "HH:mm" on today's Moscow day, else "d MMM, HH:mm"; "—" when it does not read.
QString commsTime(const std::optional<QString> &iso);
// "только что", "N мин назад", "H ч M мин назад", "D дн H ч назад"; absent when it does not read.
std::optional<QString> commsAgo(const std::optional<QString> &iso);

// The web-admin page of a server path: only a path that starts with a single
// "/" goes after the base URL; anything else gives nothing.
std::optional<QUrl> commsWebUrl(const QString &path);
// Opens that page in the default browser; nothing happens for a refused path.
void commsOpenWeb(const QString &path);

struct CommsPeriodOption {
    QString id, label;
};
// today, yesterday, week, month.
const QList<CommsPeriodOption> &commsPeriods();

struct CommsRouteOption {
    QString id, title;
};
// queue, own, instant, phone.
const QList<CommsRouteOption> &commsRouteOrder();

// --- Sources card ---
// "key count" per channel, sorted, joined with " · ".
QString channelsLine(const CommsSource &source);
QString stateLine(const CommsSource &source);
// The route groups in table order, each with its sources in the answer's order; empty routes left out.
QList<QPair<CommsRouteOption, QList<CommsSource>>> sourceGroups(const QList<CommsSource> &sources);

// --- Channel card ---
QString emptyNumbersText(const CommsChannel &channel);
// "переподключалась сегодня: N" from 13 on; absent below.
std::optional<QString> reconnectLine(const CommsNumber &number);
QColor reconnectColor(qint64 count);

// --- Chart ---
double chartMaxValue(const CommsChart &chart);
double barHeight(qint64 count, double maxValue); // full bar 110, any non-zero at least 2
QString bucketLabel(const CommsChart &chart, const CommsBucket &bucket);
QString chartTitle(const CommsPeriod &period);

// --- History ---
inline constexpr int kHistoryCap = 60;
inline constexpr int kFailureCap = 40;
QString statusHuman(const QString &status);
QString historyDotLevel(const QString &status);
QString metaLine(const CommsHistory &item, const QString &channelKey);
QString clientPath(const QString &clientId); // "/admin/clients/<id as one segment>"

// --- Number card and channel screen ---
QList<QPair<QString, QString>> numberRows(const CommsNumber &number, const QString &word);
QString numberTitle(const CommsNumber &number); // phone when present and not empty, else name
QString screenWord(const std::optional<CommsDetailData> &data);
QString screenTitle(const CommsChannel &opened, const std::optional<CommsDetailData> &data);
QString screenSubtitle(const CommsChannel &opened, const std::optional<CommsDetailData> &data);

} // namespace Comms
