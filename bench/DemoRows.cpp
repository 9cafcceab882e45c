/*
 * Builds a list answer of the requested length from one generated school. The visible rows are
 * made and sorted once per process, then copied round after round; later rounds get changed ids
 * and earlier dates, and the result is sorted again when it spans more than one round.
 */
#include "DemoRows.h"

#include "SampleSchool.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTimeZone>
#include <algorithm>

namespace BenchData {

namespace {

// The dialogs the demo lists at --scale 5 (about 10,000), newest first.
const QList<QJsonObject> &demoRows()
{
    static const QList<QJsonObject> rows = [] {
        // A fixed clock and seed, so the rows of separate runs can be compared.
        const QDateTime now(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc());
        const Demo::SampleSchool school(20261216, now, 5);
        QList<QJsonObject> out;
        for (const Demo::SampleThread &t : school.threads)
            if (!t.hidden)
                out.append(t.row);
        std::stable_sort(out.begin(), out.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value("lastAt").toString() > b.value("lastAt").toString();
        });
        return out;
    }();
    return rows;
}

} // namespace

QByteArray demoInboxAnswer(int dialogs)
{
    const QList<QJsonObject> &rows = demoRows();
    QList<QJsonObject> listed;
    listed.reserve(dialogs);
    // The emptiness test also keeps the remainder and the division below from dividing by zero.
    for (int i = 0; i < dialogs && !rows.isEmpty(); ++i) {
        QJsonObject row = rows.at(i % rows.size());
        // With 10,000 rows, i = 10,003 copies row 3 in round 1: its ids end in -1 and its date
        // moves back one day.
        if (const int round = i / int(rows.size()); round > 0) {
            row.insert("id", row.value("id").toString() + QStringLiteral("-%1").arg(round));
            row.insert("clientId", row.value("clientId").toString() + QStringLiteral("-%1").arg(round));
            const QDateTime at = QDateTime::fromString(row.value("lastAt").toString(), Qt::ISODateWithMs);
            row.insert("lastAt", at.addDays(-round).toString(Qt::ISODateWithMs));
        }
        listed.append(row);
    }
    // Rounds overlap in time: the newest row's copy, one day older, can still be newer than the
    // first round's last row.
    if (dialogs > rows.size())
        std::stable_sort(listed.begin(), listed.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value("lastAt").toString() > b.value("lastAt").toString();
        });
    QJsonArray items;
    for (const QJsonObject &row : std::as_const(listed))
        items.append(row);
    return QJsonDocument(QJsonObject{{"items", items}, {"total", dialogs}}).toJson(QJsonDocument::Compact);
}

} // namespace BenchData
