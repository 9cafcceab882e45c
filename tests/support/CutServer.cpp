/*
 * Serves prepared bytes over raw loopback sockets, so that a transfer can end in ways a proper
 * HTTP server would not allow. answer() builds the bytes and the ending for a kind, and
 * setAnswers() queues them under the lock. One thread accepts connections and starts a further
 * thread for each, where serve() picks the next answer, waits for the request if asked to, sends,
 * and then closes or resets. The answers must be set before the client connects, because a
 * connection takes its answer as soon as it is served.
 */
#include "CutServer.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace TestSupport {

namespace {

constexpr int kPollMs = 50;
// How long a connection waits for its request, or for the client's close
// after the answer, before it gives up (a guard, never a figure of a test).
constexpr int kGiveUpMs = 30000;

// Reads what is there within one poll step; false at the peer's close or an error.
bool readSome(int fd, QByteArray &into, bool &closed)
{
    // A timeout returns true with nothing added, so the caller's loop just counts one more step.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0)
        return true;
    char buffer[16384];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
        closed = true;
        return false;
    }
    into.append(buffer, got);
    return true;
}

// Gives the total size the request will have, or -1 while its headers are incomplete. With the
// blank line at offset 60 and Content-Length: 5 the result is 60 + 4 + 5 = 69; without that header
// the request ends at the blank line.
qsizetype requestEnd(const QByteArray &bytes)
{
    const qsizetype head = bytes.indexOf("\r\n\r\n");
    if (head < 0)
        return -1;
    qint64 length = 0;
    for (const QByteArray &line : bytes.left(head).split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("content-length:"))
            length = l.mid(15).trimmed().toLongLong();
    }
    return head + 4 + length;
}

void sendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error here; without it SIGPIPE would end the test process.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

} // namespace

const char *CutServer::name(Kind kind)
{
    switch (kind) {
    case Kind::chunkedCut: return "chunked, cut before its last chunk";
    case Kind::lengthShort: return "a length not met";
    case Kind::reset: return "reset in the middle of the body";
    case Kind::closeWhole: return "ends at the connection's close, whole";
    case Kind::lengthWhole: return "length, whole";
    case Kind::chunkedWhole: return "chunked, whole";
    }
    return "?";
}

const char *CutServer::name(When when)
{
    switch (when) {
    case When::afterRequest: return "after the request";
    case When::atOnce: return "at once";
    case When::atOnceAndGone: return "at once, gone";
    }
    return "?";
}

bool CutServer::isWhole(Kind kind)
{
    return kind == Kind::closeWhole || kind == Kind::lengthWhole || kind == Kind::chunkedWhole;
}

CutServer::Answer CutServer::answer(Kind kind, const QByteArray &body, When when, const QByteArray &contentType,
                                   const QByteArray &moreHeaders)
{
    // Ends after a complete header line, so each case below adds its own length header, if it has
    // one, and the blank line.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nConnection: close\r\n" + moreHeaders;
    const QByteArray length = "Content-Length: " + QByteArray::number(body.size());
    // The chunk size is written in hex, as HTTP asks: a body of 26 bytes is announced as 1a.
    const QByteArray oneChunk = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
    Answer a;
    a.when = when;
    switch (kind) {
    case Kind::chunkedCut:
        a.bytes = head + "Transfer-Encoding: chunked\r\n\r\n" + oneChunk;
        break;
    case Kind::lengthShort:
        // A body of 100 bytes is announced as 210, so 110 never come. The extra 10 keeps the
        // promise unmet for an empty body too.
        a.bytes = head + "Content-Length: " + QByteArray::number(body.size() * 2 + 10) + "\r\n\r\n" + body;
        break;
    case Kind::reset:
        a.bytes = head + "Content-Length: " + QByteArray::number(body.size() * 2 + 10) + "\r\n\r\n" + body;
        a.ending = Ending::reset;
        break;
    case Kind::closeWhole:
        a.bytes = head + "\r\n" + body;
        break;
    case Kind::lengthWhole:
        a.bytes = head + length + "\r\n\r\n" + body;
        break;
    case Kind::chunkedWhole:
        a.bytes = head + "Transfer-Encoding: chunked\r\n\r\n" + oneChunk + "0\r\n\r\n";
        break;
    }
    return a;
}

CutServer::CutServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at 0, so the system picks a free one; getsockname() then writes it back
    // into `a`. If a step fails, no thread starts and the port stays 0.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 64) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &size) != 0)
        return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] {
        std::vector<std::thread> connections;
        for (;;) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            ++m_connections;
            connections.emplace_back([this, fd] { serve(fd); });
        }
        for (std::thread &t : connections)
            t.join();
    });
}

CutServer::~CutServer()
{
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    // Not joinable if the constructor gave up early. Otherwise the join also waits for the
    // connection threads, which the accepting thread joins before it ends.
    if (m_thread.joinable())
        m_thread.join();
}

void CutServer::setAnswer(Answer answer)
{
    setAnswers({std::move(answer)});
}

void CutServer::setAnswers(std::vector<Answer> answers)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    // An empty list is ignored: serve() relies on there being at least one answer when it takes
    // size() - 1.
    if (!answers.empty()) {
        m_answers = std::move(answers);
        m_next = 0;
    }
}

QString CutServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void CutServer::serve(int fd)
{
    Answer answer;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // With two answers the connections get index 0, 1, 1 and so on. The lock keeps two
        // connections from taking the same turn.
        answer = m_answers[std::min(m_next++, m_answers.size() - 1)];
    }
    QByteArray request;
    bool closed = false;
    if (answer.when == When::afterRequest) {
        // 30000 / 50 allows at most 600 steps; after that the answer is sent even if the request
        // is not complete.
        for (int waited = 0; waited < kGiveUpMs && !closed; waited += kPollMs) {
            const qsizetype end = requestEnd(request);
            if (end >= 0 && request.size() >= end)
                break;
            readSome(fd, request, closed);
        }
    }
    sendAll(fd, answer.bytes);
    if (answer.ending == Ending::reset || answer.when == When::atOnceAndGone) {
        if (answer.ending == Ending::reset) {
            // Lingering for zero seconds makes close() drop unsent data and send a reset instead
            // of a normal end.
            const linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        ::close(fd);
        return;
    }
    // The end of the answer, then whatever the client still sends is read
    // until it closes too: unread bytes would turn the close into a reset.
    ::shutdown(fd, SHUT_WR);
    for (int waited = 0; waited < kGiveUpMs && !closed; waited += kPollMs)
        readSome(fd, request, closed);
    ::close(fd);
}

} // namespace TestSupport
