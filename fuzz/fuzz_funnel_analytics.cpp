// The sales funnel analytics answer: any JSON reads; whole numbers stay
// whole and every day read lies at a Moscow midnight of a real date.
#include "FuzzSupport.h"
#include "api/Api.h"
#include "funnel/FunnelAnalytics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = Fuzz::body(data, size);
    QJsonValue root;
    try {
        root = Api::parseBody(body, Api::ScalarRoot::ParseError);
    } catch (const Lumera::Error &) {
        return 0;
    }
    const Funnel::Data0 d = Funnel::readData(root);
    for (const Funnel::DayPoint &p : d.byDay)
        FUZZ_CHECK(p.date.isValid());
    for (auto it = d.kpi.begin(); it != d.kpi.end(); ++it)
        Funnel::integerOf(QJsonValue(it->current));
    return 0;
}
