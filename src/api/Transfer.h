#pragma once

// How the service client reads a finished reply; shared by the request
// pipeline and the media fetcher.

#include "api/Cancel.h"
#include "base/Error.h"

#include <QDeadlineTimer>
#include <QByteArray>
#include <QtGlobal>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QObject;

namespace Api {

// The reply ended with a failure of the transport (whatever status arrived
// before it). A complete answer with a 4xx/5xx status is not one, nor is an
// answer that ends at its connection's close when Qt took the close as a
// reason to send the request again (see readOnce), nor a read's 307 or 308
// then (Qt has that answer whole).
bool isTransportFailure(const QNetworkReply &reply);
// A read (GET, HEAD, OPTIONS) whose connection closed where Qt would have sent
// the request again by itself (see readOnce): before any byte of its answer,
// or in the middle of an answer that came before Qt had marked the request as
// sent (the race of a server that answers at once); or that closed or was
// reset in the middle of an answer that had begun. What it read is not known
// whole; a read is safe to repeat, so its caller sends it once more, at once.
// A write is never sent again: the close is an unknown outcome for the write
// check.
bool isReadToSendAgain(const QNetworkReply &reply);
// The body is shorter than the Content-Length the answer announced.
bool isIncomplete(const QNetworkReply &reply, int status, qsizetype bodySize);
// The error for a reply that isTransportFailure(); an abort we did not ask
// for is the transfer time-out. A refused secure connection says why.
Lumera::TransportError transportFailure(const QNetworkReply &reply);
// Aborts a reply that is still running and has not failed yet. A reply whose
// failure (an error status included) is already known finishes by itself;
// aborting it would make Qt report a second error.
void abortIfRunning(QNetworkReply *reply);
// Aborts `reply` (as abortIfRunning) when `cancel` is cancelled; returns the hook id.
quint64 abortOnCancel(const Cancellation &cancel, QNetworkReply *reply);

// A request body that the network layer can read once and never rewind.
// Qt's HTTP layer sends a request again by itself, once, when its
// connection closes before any byte of the answer arrived; before that it
// rewinds the body, and a body that refuses to rewind ends the reply with
// ContentReSendError instead. Every request goes out with such a body (an
// empty one for a read), so a write stored by the service is never sent a
// second time by Qt: the close becomes an unknown outcome for the write
// check. A read needs it too: when the answer's first bytes come before Qt
// has marked the request as sent, Qt takes a close in the middle of the
// answer for that kind of close, and without the refusal it then finishes
// the reply with no error and a body cut anywhere (a chunked answer without
// its last chunk, a length not met). `inner` is read from its current
// position to its end; it must have a size (not sequential).
QIODevice *readOnce(QIODevice *inner, QObject *parent);
// Starts `method` on `manager` with `body` behind readOnce (an empty one for a
// read); the body lives with the reply.
QNetworkReply *startOnce(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &method,
                         const QByteArray &body = QByteArray());
// A network manager set up as every one of the service client's.
QNetworkAccessManager *newNetworkManager();
// Makes `manager` what network() gives on the calling thread (null: the GUI
// thread's again). The network thread of receive() sets its own.
void setThreadNetwork(QNetworkAccessManager *manager);

// What the limits watched by limitReply() ended (both false while within them).
struct ReplyLimits {
    bool deadlinePassed = false;
    bool tooLarge = false;
    // With `collect`: the answer's bytes read so far, taken as they arrive.
    mutable QByteArray body;
};
// Aborts `reply` once `deadline` passes or its answer (announced or received)
// grows past `maxBytes`; the returned record says which. Lives with the reply.
// With `collect`, the answer is read out of the reply as it arrives into the
// record's body (room for an announced length made once): the answer is then
// held once, not in the reply's buffer and again in a copy read at its end.
std::shared_ptr<const ReplyLimits> limitReply(QNetworkReply *reply, QDeadlineTimer deadline, qint64 maxBytes,
                                              bool collect = false);
// Throws the transport error for a limit the reply went past; nothing otherwise.
void throwIfLimitPassed(const ReplyLimits &limits);

} // namespace Api
