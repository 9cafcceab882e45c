/*
 * Records into a file and gives its path out only after the backend has reported a clean end.
 * VoiceRecorder drives a backend through begin() and end(), and the answer returns through its
 * finished signal, heard by a permanent handler and, during a stop, by the wait inside stop(). Two
 * flags guard the order: m_recording covers the time between a start and its end, and m_stopping
 * keeps a new start out until that wait is over. A cancel does not wait; it leaves the last
 * deletion to the handler.
 */
#include "inbox/VoiceRecorder.h"

#include "inbox/InboxLogic.h"
#include "base/PrivateTemp.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <QUuid>
#include <chrono>

namespace Inbox {

namespace {

// Sends one finished() per recording that began. An error and a state change can both announce the
// same end, so m_active, cleared in report() before the signal goes out, lets only the first
// through.
class MultimediaBackend : public VoiceBackend {
public:
    MultimediaBackend()
    {
        m_session.setRecorder(&m_recorder);
        connect(&m_recorder, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error, const QString &) {
            // An error while the recorder still runs is only remembered; the later change to the
            // stopped state then reports finished(false).
            m_failed = true;
            if (m_active && m_recorder.recorderState() == QMediaRecorder::StoppedState)
                report();
        });
        connect(&m_recorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState s) {
            if (s == QMediaRecorder::StoppedState && m_active)
                report();
        });
    }

    bool begin(const QString &path) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return false;
        m_input = std::make_unique<QAudioInput>(device);
        m_session.setAudioInput(m_input.get());
        QMediaFormat format(QMediaFormat::Mpeg4Audio);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        m_recorder.setMediaFormat(format);
        m_recorder.setAudioSampleRate(44100);
        m_recorder.setAudioChannelCount(1);
        m_recorder.setQuality(QMediaRecorder::NormalQuality);
        m_recorder.setEncodingMode(QMediaRecorder::ConstantQualityEncoding);
        m_recorder.setOutputLocation(QUrl::fromLocalFile(path));
        m_path = path;
        m_failed = false;
        m_active = true;
        // record() may raise its error before it returns, so the flags are set beforehand and read
        // right after.
        m_recorder.record();
        if (m_failed || m_recorder.error() != QMediaRecorder::NoError) {
            // Cleared before stop(), so that the state change it causes is not reported as the end
            // of a recording the caller is told never began.
            m_active = false;
            m_recorder.stop();
            return false;
        }
        return true;
    }

    void end() override
    {
        if (!m_active)
            return;
        // A recorder that has already stopped will send no further state change, so the report is
        // queued instead. m_active is tested again when it runs, as another signal may have
        // reported by then.
        if (m_recorder.recorderState() == QMediaRecorder::StoppedState)
            QMetaObject::invokeMethod(this, [this] { if (m_active) report(); }, Qt::QueuedConnection);
        else
            m_recorder.stop();
    }

    QString writtenPath() const override
    {
        // Falls back to the requested path while the recorder names no local file.
        const QUrl actual = m_recorder.actualLocation();
        return actual.isLocalFile() ? actual.toLocalFile() : m_path;
    }

private:
    void report()
    {
        m_active = false;
        emit finished(!m_failed);
    }

    QMediaCaptureSession m_session;
    QMediaRecorder m_recorder;
    std::unique_ptr<QAudioInput> m_input;
    QString m_path;
    bool m_failed = false;
    bool m_active = false;
};

} // namespace

std::unique_ptr<VoiceBackend> makeMultimediaBackend()
{
    return std::make_unique<MultimediaBackend>();
}

VoiceRecorder::VoiceRecorder(std::unique_ptr<VoiceBackend> backend, QObject *parent)
    : QObject(parent), m_backend(backend ? std::move(backend) : makeMultimediaBackend())
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Time is counted in ticks, not measured: each adds 0.5, so a recording ended after 1.9
        // seconds shows 1.5.
        m_elapsed += kTickMs / 1000.0;
        emit elapsedChanged();
    });
    connect(m_backend.get(), &VoiceBackend::finished, this, &VoiceRecorder::onBackendFinished);
}

VoiceRecorder::~VoiceRecorder()
{
    // m_backend is declared first and so destroyed last, after the timer and the strings that
    // onBackendFinished() uses; a signal sent during its teardown must not reach that handler.
    // Connections made in stop() have the local timer as receiver, so they stay and can still end
    // the wait.
    m_backend->disconnect(this);
}

QString VoiceRecorder::elapsedText() const
{
    return Inbox::elapsedText(m_elapsed);
}

QString VoiceRecorder::newFileName()
{
    return QStringLiteral("voice-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".m4a");
}

void VoiceRecorder::setRecording(bool on)
{
    if (m_recording == on)
        return;
    m_recording = on;
    emit recordingChanged(on);
}

void VoiceRecorder::start()
{
    if (m_recording || m_stopping)
        return;
    // An empty directory fails the start before begin() is called, so the path built on the
    // general temp folder is never recorded into.
    const QString dir = Lumera::privateTempDir(QString());
    const QString path = (dir.isEmpty() ? QDir::tempPath() : dir) + QLatin1Char('/') + newFileName();
    if (dir.isEmpty() || !m_backend->begin(path)) {
        setRecording(false);
        emit startFailed(QStringLiteral("Не удалось начать запись: микрофон недоступен"));
        return;
    }
    m_filePath = path;
    m_elapsed = 0;
    emit elapsedChanged();
    m_timer.start();
    setRecording(true);
}

QCoro::Task<std::optional<QString>> VoiceRecorder::stop()
{
    if (!m_recording || m_stopping)
        co_return std::nullopt;
    // The recorder may be destroyed during the wait below. After the co_await no member may be
    // touched until this pointer has been checked.
    QPointer<VoiceRecorder> self(this);
    m_timer.stop();
    m_stopping = true;
    m_lastOk = false;
    // Done after m_stopping is set, so a listener that calls start() from this signal is refused.
    // It also comes before end(), so onBackendFinished() does not take this stop for a recording
    // that ended on its own.
    setRecording(false);
    // Stopping is asynchronous: the file is complete only once the backend
    // says so. The wait ends at the backend's word, at the limit, or when the
    // backend goes away with its recorder; the timer that ends it belongs to
    // this wait, so the wait always ends (a signal awaited on the backend
    // itself would wait for ever once the backend is gone).
    QTimer wake;
    wake.setSingleShot(true);
    std::optional<bool> result;
    QObject::connect(m_backend.get(), &VoiceBackend::finished, &wake, [&result, &wake](bool ok) {
        if (!result)
            result = ok;
        wake.start(0);
    });
    QObject::connect(m_backend.get(), &QObject::destroyed, &wake, [&wake] { wake.start(0); });
    m_backend->end();
    // A backend that answers inside end() has already filled `result`, and nothing is awaited.
    // Otherwise the timer starts at 5000 ms, and an answer after 200 ms restarts it at 0, which
    // resumes the coroutine on the next pass of the event loop.
    if (!result) {
        wake.start(kStopTimeoutMs);
        // Awaited as a timer, not through its timeout signal: the signal's
        // private argument reaches a signal awaiter as a null reference.
        co_await wake;
    }
    if (!self)
        co_return std::nullopt;
    m_stopping = false;
    // No answer, whether from the time limit or a vanished backend, counts as failure. m_filePath
    // is empty here when cancel() ran during the wait.
    const bool ok = result.value_or(false);
    if (!ok || !m_filePath)
        co_return std::nullopt;
    const QString written = m_backend->writtenPath();
    const QFileInfo info(written);
    if (!info.isFile() || info.size() <= 0)
        co_return std::nullopt;
    // The recorder may have changed the name; storing the real one lets a later cancel() delete
    // the right file.
    m_filePath = written;
    co_return written;
}

void VoiceRecorder::onBackendFinished(bool ok)
{
    m_lastOk = ok;
    if (!m_discard.isEmpty()) {
        QFile::remove(m_discard);
        m_discard.clear();
    }
    if (m_recording) { // ended on its own (an error while recording)
        m_timer.stop();
        setRecording(false);
    }
}

void VoiceRecorder::cancel()
{
    // Read before setRecording(false) clears it. After a completed stop it is false, and cancel()
    // then just deletes the kept file without asking the backend to end.
    const bool wasRecording = m_recording;
    m_timer.stop();
    setRecording(false);
    if (m_filePath) {
        QFile::remove(*m_filePath);
        if (wasRecording) {
            // Must be set before end(), since a backend may report at once and the handler has to
            // find the path.
            m_discard = *m_filePath; // the recorder may still write it while it stops
            m_backend->end();
        }
    }
    m_filePath.reset();
}

} // namespace Inbox
