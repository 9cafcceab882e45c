#pragma once

// The service client: one namespace of asynchronous calls to the school's web
// service. This header holds the request pipeline every call shares.

#include "api/Cancel.h"
#include "base/Error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QHttpMultiPart;
class QIODevice;
class QNetworkAccessManager;

namespace Api {

// The one error the service client raises itself; its message is shown to the
// user unchanged.
class ApiError : public Lumera::Error {
public:
    // `status`: the answer's status the failure words, where it words one
    // (0: none), so that a refused sign-in (401) is known whatever the words.
    explicit ApiError(QString message, int status = 0) : Lumera::Error(std::move(message)), m_status(status) {}
    const QString &message() const noexcept { return description(); }
    int status() const noexcept { return m_status; }

private:
    int m_status;
};

// The service turned the sign-in away (an answer of 401), whatever the
// failure's words (a server's own message need not name the status).
bool refusesSignIn(const std::exception &failure);

// Deployment settings (see Lumera::Config).
QString baseURL();
QString schoolSlug();

inline constexpr int kDefaultTimeoutMs = 60000;
// The whole call, however steadily the answer arrives: reads and writes with a
// body in memory, then streamed uploads (a video or a file).
inline constexpr int kDefaultDeadlineMs = 2 * 60 * 1000;
inline constexpr int kUploadDeadlineMs = 30 * 60 * 1000;
// Far above the largest real answer; a larger one fails, nothing of it is used.
inline constexpr qint64 kMaxAnswerBytes = 64 * 1024 * 1024;

using QueryItems = QList<QPair<QString, QString>>;

// One variable path part, percent-encoded as a single segment.
QString segment(const QString &value);
// path + "?" + encoded name=value pairs in the given order (nothing added when empty).
QString withQuery(const QString &path, const QueryItems &query);

struct Request {
    QString path;                     // begins with "/api/", may carry a query
    std::optional<QString> token;     // "Authorization: Bearer <token>" when present
    QByteArray method = "GET";
    QByteArray body;
    std::shared_ptr<QIODevice> bodyDevice; // streamed instead of `body` when set (uploads)
    std::shared_ptr<QHttpMultiPart> multipart; // a streamed multipart body instead of the two above
    QByteArray contentType;           // set for requests with a body
    int timeoutMs = kDefaultTimeoutMs; // idle time between bytes
    int deadlineMs = 0;               // the whole call, redirects included; 0: the default for its kind
    qint64 maxAnswerBytes = kMaxAnswerBytes;
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers
    Cancellation cancel;              // aborts the request; send() then throws Cancelled
    // The call words every status itself (sign-in, the password reset): a
    // write's 413 and a gateway's status come back as answers.
    bool ownStatusWords = false;
};

struct Response {
    int status = -1;                  // -1: not an HTTP answer
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// Forms a GET request for baseURL + path. Throws ApiError when the URL does not form.
Request request(const QString &path, const std::optional<QString> &token);
// The absolute URL a request goes to; throws ApiError when it does not form.
QUrl requestUrl(const QString &path);

// Sends the request on the shared network manager and returns the final answer
// (any status). Any answer that ended with a network failure (refused, time-out,
// a connection dropped after the headers, a body shorter than announced or a
// chunked body never terminated) throws Lumera::TransportError and returns
// nothing. So does a call that outlives its deadline (as a time-out) or whose
// answer grows past its size cap. A cancelled request throws Cancelled (also when cancelled before it
// was sent: then nothing is sent). Redirects are followed within the same
// origin only; a redirect elsewhere is returned as is. A write answered with
// a gateway's status (502, 503, 504, 520-524), whatever its body, throws a
// TransportError (kGatewayFailure: its outcome is unknown; its text the
// answer's "message" where it has one); a write answered 413 without a
// message throws ApiError "Сообщение или файл слишком велики для сервера"
// (both unless ownStatusWords).
QCoro::Task<Response> send(Request request);

// The same for a read whose answer can be large (a list of thousands of
// records): the request runs on the service client's network thread, which
// receives the answer and reads its body there, so no byte of it is read or
// copied on the calling thread; the body comes back shared. The same rules as
// send() hold: redirects within one origin, a 401 reported for the token, the
// idle time-out, the deadline and the size cap. Reads only (GET with no body);
// anything else goes through send() on the calling thread. Called on the GUI
// thread.
QCoro::Task<Response> receive(Request request);
// Stops the network thread for good, at exit, while the application object
// still exists: it takes no more calls, the answers still being received are
// aborted, the thread ends, and every call still waiting resumes here and now
// with its failure (as aborted; also one whose answer had just come). receive() fails at once afterwards, and
// nothing reaches the GUI thread from the network thread any more. Without
// it, the application object's end stops the thread and the waiting calls
// are never resumed.
void stopReceiving();
// How many receive() calls have started and not yet returned (GUI thread).
int receivesUnderWay();
// The network thread's manager (lives on that thread), to watch its traffic.
QNetworkAccessManager &receivingNetwork();

// Scheme, host and port are the same (default ports filled in).
bool sameOrigin(const QUrl &a, const QUrl &b);

// The process-wide network manager (created on first use, on the GUI thread);
// on the network thread of receive(), that thread's own.
QNetworkAccessManager &network();
// At exit, after stopReceiving() and while the application object lives:
// every transfer of the GUI thread's manager is aborted and the manager goes
// with its connection thread (none is left in a TLS handshake at exit).
void stopNetwork();

inline bool isSuccess(int status) { return status >= 200 && status <= 299; }

// A fresh id for a row the server sent without one (canonical upper-case UUID);
// it only tells rows apart within one answer.
QString newRowId();

// Status test: 200..299 passes, anything else throws "Ошибка сервера (N)".
void ensureOK(const Response &response);

// The shared JSON POST (always with "Authorization", also for an empty token).
QCoro::Task<void> postJSON(QString path, QJsonObject body, QString token);

// How a body that is valid JSON but neither an object nor an array is taken.
enum class ScalarRoot {
    EmptyObject, // counts as an empty object
    ParseError,  // the JSON reader's error
};

// Parses a whole body. Invalid JSON throws Lumera::JsonError::unreadable.
QJsonValue parseBody(const QByteArray &body, ScalarRoot scalar = ScalarRoot::EmptyObject);
// parseBody, then anything that is not an object counts as an empty object.
QJsonObject parseObject(const QByteArray &body, ScalarRoot scalar = ScalarRoot::EmptyObject);

// GET path (+query, replacing a query the path carried when the list is not
// empty) and return the answer's "items" when it is an array of objects, else
// an empty list.
QCoro::Task<QList<QJsonObject>> jsonItems(QString path, QueryItems query, QString token);

// Server timestamps: ISO 8601 internet date-time with fractional seconds, then
// without. Absent when the text is absent or does not read, and for an
// instant (after its offset) outside the years 1 to 9999.
std::optional<QDateTime> parseISO(const std::optional<QString> &text);
std::optional<QDateTime> parseISOFrac(const QString &text);
std::optional<QDateTime> parseISOPlain(const QString &text);

// A server media path as an address: trimmed, blank gives absent, http(s)
// stays, "/..." gets the base URL in front, anything else is parsed as it is.
std::optional<QUrl> mediaURL(const std::optional<QString> &text);

} // namespace Api
