#pragma once

// A recorder without a microphone: a moment after the recording ends it
// writes `content` to the file and reports success.

#include "inbox/VoiceRecorder.h"

#include <QByteArray>
#include <QFile>
#include <QTimer>

namespace TestSupport {

class FakeVoice : public Inbox::VoiceBackend {
public:
    explicit FakeVoice(int delayMs = 20, QByteArray content = QByteArray(2048, 'a'))
        : m_delayMs(delayMs), m_content(std::move(content))
    {
    }
    bool begin(const QString &path) override
    {
        m_path = path;
        return true;
    }
    void end() override
    {
        QTimer::singleShot(m_delayMs, this, [this] {
            QFile f(m_path);
            f.open(QIODevice::WriteOnly);
            f.write(m_content);
            f.close();
            emit finished(true);
        });
    }
    QString writtenPath() const override { return m_path; }
    QString m_path;

private:
    int m_delayMs;
    QByteArray m_content;
};

} // namespace TestSupport
