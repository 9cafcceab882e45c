// What the inbox's dialogs point at, generated: client avatars, chat
// pictures, files and short voice messages; and which dialogs carry them.
#include "SampleInbox.h"
#include "SampleSchool.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace Demo {

namespace {

quint32 hashOf(const QString &text)
{
    const QByteArray h = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    // The first four digest bytes are read in a fixed byte order, so a name gives the same number,
    // and the same drawing, on any platform.
    return qFromBigEndian<quint32>(h.constData());
}

QByteArray encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QColor hue(quint32 seed, int saturation = 150, int value = 220)
{
    // The remainder keeps the hue within 0 to 359, the range fromHsv accepts, whatever the seed.
    return QColor::fromHsv(int(seed % 360), saturation, value);
}

// A soft two-colour disc, different for every name.
QByteArray drawAvatar(const QString &name)
{
    const quint32 h = hashOf(name);
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 128, 128);
    g.setColorAt(0, hue(h));
    // Shifting by 9 bits takes the second hue from other parts of the hash, so the two colours are
    // not tied to each other; it is also darker than the first.
    g.setColorAt(1, hue(h >> 9, 200, 150));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, 128, 128));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(40, 24, 48, 48));   // head
    // The ellipse reaches down to y = 150, past the 128-pixel image, so its lower part is cut off
    // and reads as shoulders.
    p.drawEllipse(QRectF(20, 80, 88, 70));   // shoulders
    // Painting has to end before the image is encoded, so that nothing is still being drawn into
    // it.
    p.end();
    return encode(image, "PNG");
}

// A landscape-like picture: sky, sun and hills.
QByteArray drawPicture(const QString &name)
{
    const quint32 h = hashOf(name);
    QImage image(640, 420, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 420);
    sky.setColorAt(0, hue(h, 90, 250));
    sky.setColorAt(1, hue(h + 40, 60, 255));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 102));
    // The centre lies between x = 120 and 519, so with a radius of 46 the sun stays inside the
    // 640-pixel width.
    p.drawEllipse(QPointF(120 + (h % 400), 110), 46, 46);
    for (int i = 0; i < 3; ++i) {
        // Later hills are painted over earlier ones and get darker, with brightness 150, 125 and
        // 100, so the nearest is the darkest. Each outline starts and ends on the bottom edge,
        // which makes the fill reach down to it.
        p.setBrush(hue(h + 90 + i * 25, 120, 150 - i * 25));
        QPainterPath hill;
        hill.moveTo(0, 420);
        hill.cubicTo(160, 230 + i * 40, 420, 360 - i * 30, 640, 250 + i * 45);
        hill.lineTo(640, 420);
        p.drawPath(hill);
    }
    p.end();
    return encode(image, "JPEG", 82);
}

// A short real sound: 16-bit mono PCM in a WAV container, a soft two-tone hum.
QByteArray humWav(const QString &name, double seconds)
{
    const int rate = 16000;
    const int samples = int(rate * seconds);
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    // The base tone is 180 to 299 Hz, chosen by the name.
    const double f1 = 180 + hashOf(name) % 120;
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        // The volume rises over the first 1/8 second and falls over the last, which avoids clicks
        // at the ends; the sine factor sways it between 0.2 and 1. The two tones add up to at most
        // 0.7, so a sample stays within 6300 and cannot overflow 16 bits.
        const double envelope = std::min(1.0, std::min(t * 8, (seconds - t) * 8)) * (0.6 + 0.4 * std::sin(t * 6));
        const double v = envelope * (0.5 * std::sin(2 * std::numbers::pi * f1 * t) + 0.2 * std::sin(2 * std::numbers::pi * f1 * 2.01 * t));
        qToLittleEndian<qint16>(qint16(v * 9000), pcm.data() + i * 2);
    }
    QByteArray out("RIFF");
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
    // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes, so 36 plus the sound
    // data. The fields that follow must keep this order and little-endian form, or players misread
    // the sound.
    u32(36 + pcm.size());
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(pcm.size());
    return out + pcm;
}

// A one-page PDF with a line of text.
QByteArray onePagePdf(const QString &title)
{
    // Parentheses delimit a string in PDF, so one inside the title could end the text early.
    const QByteArray text = title.toLatin1().replace('(', ' ').replace(')', ' ');
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    const QByteArray stream = "BT /F1 18 Tf 72 770 Td (Lumera demo: " + text + ") Tj ET";
    // The content object is filled in last because it has to state the exact byte length of its
    // stream.
    objects[3] = "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs the byte position of each object, so it is noted just
        // before the object is written; the first is 9, the length of the version line.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count is one more than the objects because entry 0 is the required free entry. Entries
    // must be exactly 20 bytes long, which the ten padded digits and the trailing space before the
    // line break ensure.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The file name and duration are left out of the object when not given, rather than sent empty.
QJsonObject attachment(const QString &type, const QString &url, const QString &mime, const QString &fileName,
                       qint64 size, std::optional<int> duration = std::nullopt)
{
    QJsonObject a{{"type", type}, {"url", url}, {"mimeType", mime}, {"sizeBytes", size}};
    if (!fileName.isEmpty())
        a.insert("fileName", fileName);
    if (duration)
        a.insert("durationSec", *duration);
    return a;
}

} // namespace

QByteArray avatarPng(const QString &name)
{
    return drawAvatar(name);
}

QByteArray chatJpeg(const QString &name)
{
    return drawPicture(name);
}

QByteArray voiceWav(const QString &name)
{
    return humWav(name, 3.0); // the dialogs say 3 seconds
}

QByteArray filePdf(const QString &name)
{
    return onePagePdf(name);
}

int SampleSchool::takeInboxFailure()
{
    // Zero means no failure is due. With failCount at 2, two calls return failStatus and the third
    // returns 0.
    if (failCount <= 0)
        return 0;
    --failCount;
    return failStatus;
}

void SampleSchool::attachInboxSamples()
{
    // The newest dialogs carry one of each: a picture, a file, a voice message;
    // the newest also a file the server has lost (404).
    QList<int> order;
    for (int i = 0; i < threads.size(); ++i)
        order << i;
    // Indices are sorted, not the threads, so the school's own order stays as it was. The times
    // are compared as text, which follows time as long as they share one ISO format and zone;
    // equal times keep their order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return threads[a].row.value("lastAt").toString() > threads[b].row.value("lastAt").toString();
    });
    for (int n = 0; n < std::min<int>(12, int(order.size())); ++n) {
        SampleThread &t = threads[order[n]];
        // Hex gives two digits per byte, so the 16 characters cover the first 8 bytes of the id
        // and are fit for an address.
        const QString key = t.row.value("id").toString().toUtf8().toHex().left(16);
        const qsizetype count = t.messages.size();
        auto put = [&](qsizetype index, const QJsonObject &a, const QString &type) {
            // An empty dialog has no message to carry the attachment, and the clamp below needs an
            // upper bound of at least 0.
            if (count == 0)
                return;
            index = std::clamp<qsizetype>(index, 0, count - 1); // short dialogs stack them
            QJsonObject m = t.messages.at(index).toObject();
            QJsonArray list = m.value("attachments").toArray();
            list.append(a);
            m.insert("attachments", list);
            m.insert("messageType", type);
            // The message and its list are copies, so the change has to be written back. The type
            // is that of the last attachment put: with two messages, the first gets the picture,
            // then the file, and ends as "file".
            t.messages[index] = m;
        };
        put(count - 2, attachment("image", "/uploads/chat/" + key + "-p.jpg", "image/jpeg", "фото.jpg", 48211), "image");
        put(count - 3, attachment("file", "/uploads/files/" + key + "-dogovor.pdf", "application/pdf",
                                  QStringLiteral("Договор оферты.pdf"), 1536000), "file");
        // The size matches voiceWav: 3 seconds at 16000 samples of 2 bytes are 96000, plus the
        // 44-byte header. Size and duration must change together with that sound.
        put(count - 1, attachment("voice", "/uploads/voice/" + key + "-v.wav", "audio/wav", QString(), 96044, 3), "voice");
        if (n == 0)
            put(count - 3, attachment("file", "/uploads/files/missing.pdf", "application/pdf",
                                      QStringLiteral("Чек.pdf"), 20480), "file");
    }
}

} // namespace Demo
