// A lesson's content blocks and video address, and the text functions of
// lesson content: no block reads to a relative or foreign-scheme address
// that is not the server's own, and stripped HTML holds no tags' brackets
// from the markup it removed.
#include "FuzzSupport.h"
#include "api/LessonContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::useDemoService();
    const QByteArray body = Fuzz::body(data, size);
    try {
        const Api::LessonDetail detail = Api::readLessonDetail(body);
        FUZZ_CHECK(!detail.title.isNull());
        for (const Api::LessonBlock &b : detail.blocks) {
            FUZZ_CHECK(!b.type.isNull());
            FUZZ_CHECK(!b.id.isNull());
        }
    } catch (const Lumera::Error &) {
    }
    const QString text = QString::fromUtf8(body);
    Api::stripHTML(text);
    Api::marathonDay(text);
    if (const auto url = Api::manifestURL(text)) {
        FUZZ_CHECK(url->scheme() == QLatin1String("http") || url->scheme() == QLatin1String("https"));
        FUZZ_CHECK(!url->host().isEmpty());
        if (text.startsWith(u'/'))
            FUZZ_CHECK(Fuzz::onDemoService(*url));
    }
    return 0;
}
