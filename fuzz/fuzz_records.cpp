// The cache's record readers: any JSON object either fails to read (with the
// reader's own error) or gives a record that survives write and read-back.
#include "FuzzSupport.h"
#include "records/ChatThread.h"
#include "records/Client.h"
#include "records/Payment.h"
#include "records/Student.h"
#include "records/Unpaid.h"

#include <QJsonArray>

namespace {

template<typename T>
void tryRecord(const QJsonObject &object)
{
    T record;
    try {
        record = T::fromJson(object);
    } catch (const Records::RecordJsonError &) {
        return;
    }
    Fuzz::checkRoundTrip(record, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    QList<QJsonObject> objects;
    if (doc.isObject())
        objects << doc.object();
    for (const QJsonValue &v : doc.array())
        if (v.isObject())
            objects << v.toObject();
    for (const QJsonObject &o : objects) {
        tryRecord<Models::AdminClient>(o);
        tryRecord<Models::AdminPayment>(o);
        tryRecord<Models::AdminChatThread>(o);
        tryRecord<Models::AdminUnpaidItem>(o);
        tryRecord<Models::ClientCourse>(o);
    }
    return 0;
}
