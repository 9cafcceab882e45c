#include "shell/MediaLook.h"

#include "api/Api.h"
#include "api/MediaFetch.h"
#include "base/Error.h"
#include "base/Launch.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace Shell {

using Platform::MediaAnswer;
using Platform::MediaFailure;
using Platform::MediaPlayer;
using Platform::MediaQuestion;
using Fault = MediaPlayer::Fault;

namespace {
// A playlist is read whole up to this; a longer one answered, and is not looked into.
constexpr qint64 kPlaylistBytes = 512 * 1024;
// Of a part: its status and its first bytes (a lesson's segment of a second
// or two, whole: a server that cuts it where the engine stands shows so).
constexpr qint64 kPartBytes = 256 * 1024;
constexpr qint64 kKeyBytes = 4 * 1024;
// Of a part where the stream jumped: its status and first byte.
constexpr qint64 kHoleBytes = 1;
// The parts looked at about one hole, at most.
constexpr int kHoleParts = 3;
// Playlists followed from the address (a master, its variant).
constexpr int kHops = 4;

// The look ran out of the bytes its load may read.
struct OutOfBudget {};

struct LookState {
    Api::Cancellation cancel;
    std::function<void(MediaAnswer)> answer; // cleared when the look is dropped
    std::shared_ptr<qint64> read = std::make_shared<qint64>(0); // also what failed transfers brought
    qint64 budget = 0;
    QDeadlineTimer deadline;
};

class Look final : public Platform::MediaLook {
public:
    Look() : state(std::make_shared<LookState>()) {}
    ~Look() override
    {
        state->answer = nullptr;
        state->cancel.cancel(); // its transfers end with it
    }
    std::shared_ptr<LookState> state;
};

QString unavailable(bool video)
{
    return video ? QStringLiteral("Видео недоступно") : QStringLiteral("Запись недоступна");
}

QCoro::Task<Api::MediaPeek> peek(std::shared_ptr<LookState> st, QUrl url, qint64 from, qint64 want)
{
    const qint64 left = st->budget - *st->read;
    if (left <= 0)
        throw OutOfBudget();
    auto task = Api::peekMedia(url, from, std::min(want, left), st->deadline, st->cancel, st->read);
    co_return co_await std::move(task);
}

// A scheme a raw entry names, also FFmpeg's "subfile," form; empty for a path.
QByteArray rawScheme(const QByteArray &entry)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)[:,]"));
    const QRegularExpressionMatch m = scheme.match(QString::fromLatin1(entry));
    return m.hasMatch() ? m.captured(1).toLatin1().toLower() : QByteArray();
}

QByteArray attributeUri(const QByteArray &line)
{
    static const QRegularExpression uri(QStringLiteral(R"(URI="([^"]*)\")"));
    const QRegularExpressionMatch m = uri.match(QString::fromUtf8(line));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
}

// A part or key, from `from` on: an address it redirects to where no player
// may go (another scheme, https to plain http, a redirect without end) is an
// entry refused, as if the playlist named it; the engine would pass over it
// without a word. Other failures throw as the transfer's.
QCoro::Task<bool> refusedWhere(std::shared_ptr<LookState> st, QUrl url, qint64 want)
{
    try {
        auto look = peek(st, url, 0, want);
        co_await std::move(look);
    } catch (const Api::ApiError &e) {
        if (Lumera::describe(e) == QStringLiteral("Файл недоступен: недопустимая переадресация"))
            co_return true;
        throw;
    }
    co_return false;
}

QCoro::Task<MediaFailure> lookAt(std::shared_ptr<LookState> st, MediaQuestion q)
{
    const QString refusedText = unavailable(q.video) + QStringLiteral(": сервер указал недопустимый адрес");
    const QString loopText = unavailable(q.video) + QStringLiteral(": список частей ссылается сам на себя");
    if (q.moment == MediaQuestion::Moment::start) {
        // A file before the engine asks for it: its status and first byte,
        // its redirects followed by the fetcher's rules.
        auto first = peek(st, q.url, 0, 1);
        co_await std::move(first);
        co_return MediaFailure{};
    }
    QUrl url = q.url;
    QSet<QUrl> seen;
    for (int hop = 0; hop < kHops; ++hop) {
        if (seen.contains(url.adjusted(QUrl::RemoveFragment)))
            co_return MediaFailure{Fault::other, loopText};
        seen.insert(url.adjusted(QUrl::RemoveFragment));
        auto first = peek(st, url, 0, kPlaylistBytes);
        const Api::MediaPeek got = co_await std::move(first);
        if (!got.bytes.startsWith("#EXTM3U")) {
            // One file: where its data ends, a small range of it.
            if (hop == 0 && (q.moment == MediaQuestion::Moment::stall || q.moment == MediaQuestion::Moment::end)
                && q.fileSize > 0 && q.duration > 0) {
                const qint64 from = qint64(double(q.fileSize) * double(std::clamp(q.at, qint64(0), q.duration))
                                           / double(q.duration));
                auto part = peek(st, url, std::min(from, q.fileSize - 1), kPartBytes);
                co_await std::move(part);
            }
            co_return MediaFailure{};
        }
        if (!got.whole)
            co_return MediaFailure{}; // it answered, with more than is read here
        const PlaylistEntries entries = readPlaylist(got.bytes, url);
        if (!entries.refused.isEmpty())
            co_return MediaFailure{Fault::other, refusedText};
        QList<QUrl> all = entries.variants + entries.others;
        for (const PlaylistEntries::Part &part : entries.parts)
            all << part.url;
        for (const QUrl &entry : std::as_const(all))
            if (!allowedEntry(q.url, entry))
                co_return MediaFailure{Fault::other, refusedText};
        if (entries.variants.isEmpty() && entries.parts.isEmpty())
            // It came whole, and names nothing to play.
            co_return MediaFailure{Fault::format, q.video ? QStringLiteral("Формат видео не поддерживается")
                                                          : QStringLiteral("Формат записи не поддерживается")};
        if (!entries.variants.isEmpty()) {
            url = entries.variants.first(); // the one the engine plays first
            continue;
        }
        if (q.moment == MediaQuestion::Moment::loaded)
            co_return MediaFailure{};
        if (q.moment == MediaQuestion::Moment::hole) {
            // The parts of the stretch played over, and the one before it.
            const double from = double(q.at) / 1000.0;
            const double to = double(q.to) / 1000.0;
            int asked = 0;
            for (const PlaylistEntries::Part &part : entries.parts) {
                if (part.start + part.length <= from || part.start > to || asked >= kHoleParts)
                    continue;
                ++asked;
                if (part.url.scheme() == QLatin1String("data"))
                    continue;
                auto look = refusedWhere(st, part.url, kHoleBytes);
                if (co_await std::move(look))
                    co_return MediaFailure{Fault::other, refusedText};
            }
            co_return MediaFailure{};
        }
        // The parts the engine stands at: the first ones while it opens,
        // else those from where its data ends (a part whose data came to
        // its end is whole: the next one is where the engine waits).
        QList<QUrl> parts;
        const double at = q.moment == MediaQuestion::Moment::open ? -1.0 : double(q.at) / 1000.0 + 0.05;
        for (const PlaylistEntries::Part &part : entries.parts)
            if (part.start + part.length > at && parts.size() < 2)
                parts << part.url;
        if (parts.isEmpty() && !entries.parts.isEmpty())
            parts << entries.parts.last().url;
        for (int i = 0; i < entries.others.size() && i < 2; ++i) {
            if (entries.others.at(i).scheme() == QLatin1String("data"))
                continue;
            auto key = refusedWhere(st, entries.others.at(i), kKeyBytes);
            if (co_await std::move(key))
                co_return MediaFailure{Fault::other, refusedText};
        }
        for (const QUrl &part : std::as_const(parts)) {
            if (part.scheme() == QLatin1String("data"))
                continue;
            auto look = refusedWhere(st, part, kPartBytes);
            if (co_await std::move(look))
                co_return MediaFailure{Fault::other, refusedText};
        }
        co_return MediaFailure{};
    }
    co_return MediaFailure{Fault::other, loopText};
}

QCoro::Task<void> run(std::shared_ptr<LookState> st, MediaQuestion q)
{
    MediaAnswer answer;
    try {
        auto look = lookAt(st, q);
        answer.failure = co_await std::move(look);
    } catch (const Api::Cancelled &) {
        co_return; // the player let go of the stream
    } catch (const OutOfBudget &) {
        // Nothing more may be read for this load: what was read answered.
    } catch (const std::exception &e) {
        const QString text = Lumera::describe(e);
        if (text == Api::mediaTooLargeText()) {
            // It answered, with more than a look reads.
        } else {
            answer.failure = MediaFailure{faultOfTransferText(text), text};
            answer.timedOut = answer.failure.fault == Fault::timeout;
        }
    }
    answer.bytesRead = *st->read;
    if (st->answer)
        std::exchange(st->answer, nullptr)(answer);
}
} // namespace

void installMediaLook()
{
    MediaPlayer::setLooker([](const MediaQuestion &q, std::function<void(MediaAnswer)> answer) {
        auto look = std::make_unique<Look>();
        look->state->answer = std::move(answer);
        look->state->budget = q.budget;
        look->state->deadline = QDeadlineTimer(std::max(1, q.deadlineMs));
        Lumera::launch(run(look->state, q), "media look");
        return std::unique_ptr<Platform::MediaLook>(std::move(look));
    });
}

bool allowedEntry(const QUrl &stream, const QUrl &entry)
{
    const QString scheme = entry.scheme().toLower();
    if (scheme == QLatin1String("data"))
        return true;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (entry.host().isEmpty())
        return false;
    // No plain http under https, as a browser refuses mixed content.
    return !(stream.scheme() == QLatin1String("https") && scheme == QLatin1String("http"));
}

PlaylistEntries readPlaylist(const QByteArray &body, const QUrl &base)
{
    PlaylistEntries out;
    out.playlist = body.startsWith("#EXTM3U");
    if (!out.playlist)
        return out;
    const auto resolved = [&](const QByteArray &entry, QList<QUrl> &into) {
        const QByteArray scheme = rawScheme(entry);
        if (!scheme.isEmpty() && scheme != "http" && scheme != "https" && scheme != "data") {
            out.refused << scheme;
            return;
        }
        into << base.resolved(QUrl::fromEncoded(entry));
    };
    bool variantNext = false;
    double length = 0;
    double start = 0;
    for (const QByteArray &raw : body.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith('#')) {
            if (line.startsWith("#EXT-X-STREAM-INF")) {
                variantNext = true;
            } else if (line.startsWith("#EXTINF:")) {
                const qsizetype comma = line.indexOf(',');
                bool ok = false;
                const double seconds = line.mid(8, comma < 0 ? -1 : comma - 8).toDouble(&ok); // C locale
                length = ok && std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 1e6) : 0;
            } else if (line.startsWith("#EXT-X-KEY") || line.startsWith("#EXT-X-MAP")
                       || line.startsWith("#EXT-X-MEDIA:") || line.startsWith("#EXT-X-I-FRAME-STREAM-INF")
                       || line.startsWith("#EXT-X-SESSION-KEY")) {
                const QByteArray uri = attributeUri(line);
                if (!uri.isEmpty())
                    resolved(uri, out.others);
            }
            continue;
        }
        if (variantNext) {
            resolved(line, out.variants);
            variantNext = false;
            continue;
        }
        QList<QUrl> one;
        resolved(line, one);
        if (!one.isEmpty())
            out.parts << PlaylistEntries::Part{one.first(), start, length};
        start += length;
        length = 0;
    }
    return out;
}

MediaPlayer::Fault faultOfTransferText(const QString &text)
{
    if (text.startsWith(QStringLiteral("Не удалось установить защищённое соединение")))
        return Fault::tls;
    if (text.startsWith(QStringLiteral("Файл недоступен")))
        return Fault::http;
    if (text.startsWith(QStringLiteral("Сервер не отвечает")))
        return Fault::timeout;
    if (text.startsWith(QStringLiteral("Сервер")) || text.startsWith(QStringLiteral("Ответ сервера")))
        return Fault::closed;
    return Fault::other;
}

} // namespace Shell
