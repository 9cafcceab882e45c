#include "shell/RecordingPeek.h"

#include "api/MediaFetch.h"
#include "base/Error.h"
#include "base/Launch.h"
#include "platform/RecordingLength.h"

#include <QDeadlineTimer>

namespace Shell {

using Platform::RecordingBytes;

namespace {
// Each read of a look, from its start to its end (ms).
constexpr int kDeadlineMs = 10000;

struct PeekState {
    Api::Cancellation cancel;
    std::function<void(RecordingBytes)> done; // cleared when the look is dropped
};

class Peek final : public Platform::RecordingPeek {
public:
    Peek() : state(std::make_shared<PeekState>()) {}
    ~Peek() override
    {
        state->done = nullptr;
        state->cancel.cancel(); // its transfer ends with it
    }
    std::shared_ptr<PeekState> state;
};

QCoro::Task<void> run(std::shared_ptr<PeekState> st, QUrl url, qint64 from, qint64 bytes)
{
    RecordingBytes got;
    try {
        auto task = Api::peekMedia(url, from, bytes, QDeadlineTimer(kDeadlineMs), st->cancel);
        const Api::MediaPeek peek = co_await std::move(task);
        got.outcome = RecordingBytes::Outcome::bytes;
        got.bytes = peek.bytes;
        got.total = peek.total;
        // A server that ignores the range answers from the start.
        if (from > 0 && peek.status == 200)
            got.outcome = RecordingBytes::Outcome::failed;
    } catch (const Api::Cancelled &) {
        co_return;
    } catch (const std::exception &e) {
        // The server's answer was an error status: the recording is not there.
        const QString text = Lumera::describe(e);
        got.outcome = text.startsWith(QStringLiteral("Файл недоступен ("))
                          ? RecordingBytes::Outcome::refused
                          : RecordingBytes::Outcome::failed;
    }
    if (st->done)
        std::exchange(st->done, nullptr)(std::move(got));
}
} // namespace

void installRecordingPeek()
{
    Platform::RecordingLength::setPeeker(
        [](const QUrl &url, qint64 from, qint64 bytes, std::function<void(RecordingBytes)> done) {
            auto peek = std::make_unique<Peek>();
            peek->state->done = std::move(done);
            Lumera::launch(run(peek->state, url, from, bytes), "recording peek");
            return std::unique_ptr<Platform::RecordingPeek>(std::move(peek));
        });
}

} // namespace Shell
