#pragma once

// A PCM WAV file of silence written at `path` (8 kHz, mono, 16 bits): a
// recording any player opens, made without an encoder.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestSupport {

inline bool writeSilentWav(const QString &path, int ms = 1000)
{
    const auto le = [](quint32 v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b += char((v >> (8 * i)) & 0xff);
        return b;
    };
    const QByteArray data(qsizetype(16) * ms, '\0');
    const QByteArray fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
    const QByteArray body = "WAVEfmt " + le(16, 4) + fmt + "data" + le(quint32(data.size()), 4) + data;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF" + le(quint32(body.size()), 4) + body) > 0;
}

} // namespace TestSupport
