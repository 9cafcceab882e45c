// The in-place JSON reader on any bytes: it accepts exactly what
// QJsonDocument accepts, and reads the same values from it.
#include "FuzzSupport.h"
#include "records/JsonStream.h"

#include <QJsonArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = Fuzz::body(data, size);
    QJsonParseError error{};
    const QJsonDocument qt = QJsonDocument::fromJson(text, &error);
    const auto doc = Json::Document::parse(text);
    FUZZ_CHECK(doc.has_value() == (error.error == QJsonParseError::NoError));
    if (!doc)
        return 0;
    // A key that starts with a byte order mark is looked up by its bytes in
    // both readers, but Qt prints and orders it without the mark: the texts
    // are compared only where no mark stands past the document's start.
    if (text.indexOf("\xEF\xBB\xBF", 1) >= 0)
        return 0;
    const QJsonValue mine = Json::toQJsonValue(doc->root());
    FUZZ_CHECK(mine.isObject() == qt.isObject());
    const QJsonDocument back = mine.isObject() ? QJsonDocument(mine.toObject()) : QJsonDocument(mine.toArray());
    FUZZ_CHECK(back.toJson(QJsonDocument::Compact) == qt.toJson(QJsonDocument::Compact));
    return 0;
}
