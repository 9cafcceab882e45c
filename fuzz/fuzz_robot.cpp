// The robot console's answers (statistics, cases, log, analytics, late
// drafts) read the way the console's store and panes read them.
#include "FuzzSupport.h"
#include "api/Api.h"
#include "robot/RobotLogic.h"

#include <QJsonArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = Fuzz::body(data, size);
    QJsonValue root;
    try {
        root = Api::parseBody(body);
    } catch (const Lumera::Error &) {
        return 0;
    }
    // Cases and late drafts: an array of objects.
    if (const auto items = Robot::objectArray(root)) {
        for (const QJsonObject &item : *items) {
            Robot::caseRow(item);
            Robot::proposal(item);
            Robot::logRow(item);
        }
    }
    const QJsonObject object = root.toObject();
    if (const auto logs = Robot::objectArray(object.value(QStringLiteral("logs"))))
        for (const QJsonObject &entry : *logs)
            Robot::logRow(entry);
    // Analytics and statistics: objects read member by member.
    Robot::channelRows(Robot::objectOf(object, QStringLiteral("byChannel")));
    Robot::funnelLine(Robot::objectOf(object, QStringLiteral("funnel")));
    for (auto it = object.begin(); it != object.end(); ++it) {
        Robot::intVal(object, it.key());
        Robot::textOf(object, it.key());
        Robot::textsOf(object, it.key());
        Robot::nyufaTimeOf(Robot::textOf(object, it.key()));
        if (it.value().isString()) {
            Robot::paymentBadge(it.value().toString());
            Robot::processingBadge(it.value().toString());
            Robot::actionLabel(it.value().toString());
        }
    }
    Robot::saveBody(object, true, false);
    return 0;
}
