// Names and addresses that come from the server: a file name becomes one
// safe local name (no separators, no "." or "..", no control characters, at
// most 200 bytes of UTF-8), and content addresses keep to the rules of the
// media addresses.
#include "FuzzSupport.h"
#include "base/SafeFileName.h"
#include "base/Urls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::useDemoService();
    const QString text = QString::fromUtf8(Fuzz::body(data, size));

    const QString fallback = QStringLiteral("file.bin");
    const QString name = Lumera::safeFileName(text, fallback);
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!name.contains(u'/') && !name.contains(u'\\'));
    FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."));
    FUZZ_CHECK(name == fallback || !name.startsWith(u'.'));
    FUZZ_CHECK(name.toUtf8().size() <= 200);
    for (const QChar c : name)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7f);
    FUZZ_CHECK(Lumera::safeFileName(name, fallback) == name);

    const QString absolute = Lumera::absoluteURL(text);
    const QString demoRoot = Fuzz::kDemoService + u'/';
    if (!text.isEmpty() && !text.startsWith(QLatin1String("http")) && !text.startsWith(QLatin1String("data:"))
        && !text.startsWith(QLatin1String("blob:")))
        FUZZ_CHECK(absolute.startsWith(demoRoot));
    if (const auto url = Api::mediaURL(text)) {
        FUZZ_CHECK(url->isValid());
        if (text.trimmed().startsWith(u'/'))
            FUZZ_CHECK(Fuzz::onDemoService(*url));
    }
    return 0;
}
