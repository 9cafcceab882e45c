#pragma once

// Records the default microphone into a temporary AAC file ("voice-<UUID>.m4a")
// and counts the elapsed time in half-second ticks. A recording is handed out
// only when it really finished and holds something; a microphone that cannot
// be used is reported, never sent as an empty voice message.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

namespace Inbox {

// What records: Qt Multimedia in the program, a fake source in tests.
class VoiceBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts recording into `path`; false when recording cannot start.
    virtual bool begin(const QString &path) = 0;
    // Asks the recording to end; finished() follows once the file is complete.
    virtual void end() = 0;
    // The file actually written (the recorder may adjust the name).
    virtual QString writtenPath() const = 0;

signals:
    // The recording ended: ok when it stopped cleanly, false after an error.
    void finished(bool ok);
};

// QMediaCaptureSession + QAudioInput + QMediaRecorder: MPEG-4 audio, AAC,
// 44.1 kHz, mono, normal quality.
std::unique_ptr<VoiceBackend> makeMultimediaBackend();

class VoiceRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 500;
    static constexpr int kStopTimeoutMs = 5000;

    // Without a backend, records with Qt Multimedia.
    explicit VoiceRecorder(std::unique_ptr<VoiceBackend> backend = nullptr, QObject *parent = nullptr);
    ~VoiceRecorder() override;

    bool isRecording() const { return m_recording; }
    double elapsed() const { return m_elapsed; }
    QString elapsedText() const;
    // The file of the last started recording; kept after a stop, cleared by a cancel.
    const std::optional<QString> &filePath() const { return m_filePath; }

    // Starts a recording while none runs; reports startFailed() when it cannot.
    void start();
    // Ends the recording and waits for the file to be complete. Gives the
    // file only when the recording finished cleanly and is not empty, and
    // only once per recording (a second stop gives nothing).
    QCoro::Task<std::optional<QString>> stop();
    // Ends the recording and deletes its file.
    void cancel();

    static QString newFileName(); // "voice-<UUID>.m4a"

signals:
    void recordingChanged(bool recording);
    void elapsedChanged();
    void startFailed(const QString &message);

private:
    void setRecording(bool on);
    void onBackendFinished(bool ok);

    std::unique_ptr<VoiceBackend> m_backend;
    QTimer m_timer;
    bool m_recording = false;
    bool m_stopping = false;
    bool m_lastOk = false;
    double m_elapsed = 0;
    std::optional<QString> m_filePath;
    QString m_discard; // a cancelled recording's file, removed once the backend let go of it
};

} // namespace Inbox
