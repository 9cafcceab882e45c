#include "platform/MediaRelay.h"

#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <system_error>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

namespace {
std::atomic<int> g_tunnels{0};
std::atomic<int> g_threads{0};

// A request's head, at most; the bytes one direction of a tunnel holds.
constexpr qsizetype kHeadBytes = 16 * 1024;
constexpr size_t kPipeBytes = 64 * 1024;

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, INT_MAX));
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Waits for `events` on `fd` until `until`: 1 ready (or failed: the next
// read or write says which), 0 timed out, -1 the relay stops.
int waitFor(int fd, short events, int wake, Clock::time_point until)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        const int n = ::poll(fds, 2, msLeft(until));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (fds[1].revents & POLLIN))
            return -1;
        return n == 0 ? 0 : 1;
    }
}

bool sendAll(int fd, const char *data, size_t size, int wake, Clock::time_point until)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitFor(fd, POLLOUT, wake, until) != 1)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

void reply(int fd, const char *text, int wake)
{
    sendAll(fd, text, std::strlen(text), wake, Clock::now() + std::chrono::seconds(2));
}

constexpr const char *kAskCredentials = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                        "Proxy-Authenticate: Basic realm=\"media\"\r\n"
                                        "Content-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char *kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char *kBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char *kBadGateway = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char *kGatewayTimeout = "HTTP/1.1 504 Gateway Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char *kEstablished = "HTTP/1.1 200 Connection established\r\n\r\n";

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct Request {
    QByteArray method;
    QByteArray target;
    QByteArray credentials; // "user:password" of a Basic Proxy-Authorization
};

// The request line and the proxy credentials of a request's head.
bool parse(const QByteArray &head, Request &out)
{
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QList<QByteArray> first = head.left(lineEnd).split(' ');
    if (first.size() != 3 || first[0].isEmpty() || first[1].isEmpty() || !first[2].startsWith("HTTP/1."))
        return false;
    out.method = first[0];
    out.target = first[1];
    for (const QByteArray &raw : head.mid(lineEnd + 2).split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().compare("proxy-authorization", Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (value.size() <= 6 || value.left(6).compare("basic ", Qt::CaseInsensitive) != 0)
            continue;
        const auto decoded =
            QByteArray::fromBase64Encoding(value.mid(6).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            out.credentials = *decoded;
    }
    return true;
}

// "host:port" or "[v6]:port" of a CONNECT.
bool hostAndPort(const QByteArray &target, QByteArray &host, QByteArray &port)
{
    if (target.startsWith('[')) {
        const qsizetype close = target.indexOf(']');
        if (close < 0 || close + 1 >= target.size() || target[close + 1] != ':')
            return false;
        host = target.mid(1, close - 1);
        port = target.mid(close + 2);
    } else {
        const qsizetype colon = target.lastIndexOf(':');
        if (colon <= 0)
            return false;
        host = target.left(colon);
        port = target.mid(colon + 1);
        if (host.contains(':'))
            return false;
    }
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number < 1 || number > 65535 || host.isEmpty())
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
               || c == '_' || c == ':';
    });
}

// Whether the other end of `client`, a loopback connection to the relay,
// is a socket of this process (its inode among the process's descriptors).
bool fromThisProcess(int client)
{
    sockaddr_in peer{};
    sockaddr_in self{};
    socklen_t peerLength = sizeof peer;
    socklen_t selfLength = sizeof self;
    if (::getpeername(client, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0
        || ::getsockname(client, reinterpret_cast<sockaddr *>(&self), &selfLength) != 0 || peer.sin_family != AF_INET)
        return false;
    // The peer's socket is the one whose local address is our peer and
    // whose remote address is our own.
    const auto address = [](const sockaddr_in &a) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X:%04X", unsigned(a.sin_addr.s_addr), unsigned(ntohs(a.sin_port)));
        return QByteArray(text);
    };
    const QByteArray local = address(peer);
    const QByteArray remote = address(self);
    FILE *table = std::fopen("/proc/net/tcp", "re");
    if (!table)
        return false;
    QByteArray inode;
    char line[512];
    while (inode.isEmpty() && std::fgets(line, sizeof line, table)) {
        const QList<QByteArray> fields = QByteArray(line).simplified().split(' ');
        if (fields.size() > 9 && fields[1] == local && fields[2] == remote)
            inode = "socket:[" + fields[9] + "]";
    }
    std::fclose(table);
    if (inode.isEmpty())
        return false;
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool ours = false;
    while (const dirent *entry = ::readdir(fds)) {
        char target[64];
        const ssize_t n = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target);
        if (n > 0 && QByteArray(target, n) == inode) {
            ours = true;
            break;
        }
    }
    ::closedir(fds);
    return ours;
}

enum Connected { failed = -1, timedOut = -2, stopping = -3 };

// A socket connected to `host`:`port` (non-blocking), or a Connected.
int connectTo(const QByteArray &host, const QByteArray &port, int wake, Clock::time_point until)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || !found)
        return failed;
    int result = failed;
    for (addrinfo *a = found; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            result = fd;
            break;
        }
        if (errno != EINPROGRESS) {
            closeFd(fd);
            continue;
        }
        const int ready = waitFor(fd, POLLOUT, wake, until);
        if (ready == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                result = fd;
                break;
            }
            closeFd(fd);
            continue;
        }
        closeFd(fd);
        result = ready == 0 ? timedOut : stopping;
        break;
    }
    ::freeaddrinfo(found);
    return result;
}

// One direction of a tunnel.
struct Flow {
    int from;
    int to;
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(kPipeBytes);
    size_t size = 0;
    size_t sent = 0;
    bool ended = false; // `from` closed
};

enum class Step { on, done };

Step read(Flow &f)
{
    if (f.ended || f.size > 0)
        return Step::on;
    const ssize_t n = ::recv(f.from, f.bytes.get(), kPipeBytes, 0);
    if (n > 0)
        f.size = size_t(n);
    else if (n == 0)
        f.ended = true;
    else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
        return Step::done;
    return Step::on;
}

Step write(Flow &f)
{
    if (f.sent >= f.size)
        return Step::on;
    const ssize_t n = ::send(f.to, f.bytes.get() + f.sent, f.size - f.sent, MSG_NOSIGNAL);
    if (n > 0) {
        f.sent += size_t(n);
        if (f.sent == f.size)
            f.size = f.sent = 0;
    } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        return Step::done;
    }
    return Step::on;
}

// Copies bytes both ways until either side closed (what it sent delivered)
// or failed, or the relay stops.
void pump(int client, int upstream, int wake)
{
    Flow up{client, upstream};
    Flow down{upstream, client};
    const auto wanted = [](int fd, const Flow &in, const Flow &out) {
        short events = 0;
        if (!in.ended && in.size == 0)
            events |= POLLIN;
        if (out.sent < out.size)
            events |= POLLOUT;
        return pollfd{events ? fd : -1, events, 0};
    };
    for (;;) {
        if ((up.ended && up.size == 0) || (down.ended && down.size == 0))
            return;
        pollfd fds[3] = {{wake, POLLIN, 0}, wanted(client, up, down), wanted(upstream, down, up)};
        const int n = ::poll(fds, 3, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || fds[0].revents)
            return;
        // Whatever a socket tells (data, room, a close, a failure), both
        // directions try what they can: a read where one is wanted, then
        // the writes (a socket gone fails the write to it).
        if (fds[1].revents && (read(up) == Step::done || write(up) == Step::done || write(down) == Step::done))
            return;
        if (fds[2].revents && (read(down) == Step::done || write(down) == Step::done || write(up) == Step::done))
            return;
    }
}
} // namespace

std::unique_ptr<MediaRelay> MediaRelay::start(std::function<void()> refused)
{
    std::unique_ptr<MediaRelay> relay(new MediaRelay);
    relay->m_refused = std::move(refused);
    relay->m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    relay->m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (relay->m_listen < 0 || relay->m_wake < 0)
        return nullptr;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(relay->m_listen, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(relay->m_listen, 16) != 0
        || ::getsockname(relay->m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return nullptr;
    relay->m_port = ntohs(address.sin_port);
    // 128 random bits, in characters a URL's credentials carry as they are.
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    relay->m_user = QByteArrayLiteral("engine");
    relay->m_secret = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
    ++g_threads;
    try {
        relay->m_acceptor = std::thread([raw = relay.get()] {
            raw->acceptLoop();
            --g_threads;
        });
    } catch (const std::system_error &) {
        --g_threads;
        return nullptr;
    }
    return relay;
}

MediaRelay::~MediaRelay()
{
    stop();
}

QByteArray MediaRelay::proxyUrl() const
{
    return "http://" + m_user + ':' + m_secret + "@127.0.0.1:" + QByteArray::number(m_port);
}

void MediaRelay::stop()
{
    {
        std::lock_guard guard(m_lock);
        if (m_stopped)
            return;
        m_stopped = true;
    }
    if (m_wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
    if (m_acceptor.joinable())
        m_acceptor.join();
    reap(true);
    closeFd(m_listen);
    closeFd(m_wake);
}

void MediaRelay::reap(bool all)
{
    for (auto at = m_connections.begin(); at != m_connections.end();) {
        if (all || at->done) {
            if (at->thread.joinable())
                at->thread.join();
            at = m_connections.erase(at);
        } else {
            ++at;
        }
    }
}

void MediaRelay::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || fds[1].revents)
            return;
        int client = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: a moment before the next try.
                if (waitFor(m_wake, POLLIN, m_wake, Clock::now() + std::chrono::milliseconds(100)) < 0)
                    return;
            }
            continue;
        }
        reap(false);
        std::lock_guard guard(m_lock);
        if (m_stopped || int(m_connections.size()) >= kConnections) {
            closeFd(client);
            continue;
        }
        Connection &c = m_connections.emplace_back();
        ++g_threads;
        try {
            c.thread = std::thread([this, client, &c] {
                serve(client);
                --g_threads;
                c.done = true;
            });
        } catch (const std::system_error &) {
            // No thread to be had: this connection is not served.
            --g_threads;
            m_connections.pop_back();
            closeFd(client);
        }
    }
}

void MediaRelay::serve(int client)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kRequestMs);
    QByteArray head;
    qsizetype end = -1;
    char chunk[4096];
    while ((end = head.indexOf("\r\n\r\n")) < 0) {
        if (head.size() > kHeadBytes) {
            reply(client, kBadRequest, m_wake);
            closeFd(client);
            return;
        }
        const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n > 0) {
            head.append(chunk, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitFor(client, POLLIN, m_wake, until) != 1) {
                closeFd(client);
                return;
            }
        } else {
            closeFd(client);
            return;
        }
    }
    // The engine waits for the answer before it sends more: a client that
    // sends more at once is not the engine.
    if (end + 4 != head.size()) {
        reply(client, kBadRequest, m_wake);
        closeFd(client);
        return;
    }
    Request request;
    if (!parse(head, request)) {
        reply(client, kBadRequest, m_wake);
        closeFd(client);
        return;
    }
    const bool known = sameBytes(request.credentials, m_user + ':' + m_secret);
    if (request.method != "CONNECT") {
        // A request in plain http goes nowhere, and is told. FFmpeg sends
        // the credentials after a 407, except for a request from an offset
        // (a range: that 407 fails it before the retry), so the engine's
        // own requests are also known by their socket.
        if (m_refused && (known || fromThisProcess(client)))
            m_refused();
        reply(client, known ? kForbidden : kAskCredentials, m_wake);
        closeFd(client);
        return;
    }
    if (!known) {
        reply(client, kAskCredentials, m_wake);
        closeFd(client);
        return;
    }
    QByteArray host;
    QByteArray port;
    if (!hostAndPort(request.target, host, port)) {
        reply(client, kBadRequest, m_wake);
        closeFd(client);
        return;
    }
    int upstream = connectTo(host, port, m_wake, Clock::now() + std::chrono::milliseconds(kConnectMs));
    if (upstream < 0) {
        if (upstream != stopping)
            reply(client, upstream == timedOut ? kGatewayTimeout : kBadGateway, m_wake);
        closeFd(client);
        return;
    }
    if (!sendAll(client, kEstablished, std::strlen(kEstablished), m_wake,
                 Clock::now() + std::chrono::milliseconds(kRequestMs))) {
        closeFd(upstream);
        closeFd(client);
        return;
    }
    ++g_tunnels;
    pump(client, upstream, m_wake);
    closeFd(upstream);
    closeFd(client);
}

int MediaRelay::tunnelsOpened()
{
    return g_tunnels;
}

int MediaRelay::threadsRunning()
{
    return g_threads;
}

} // namespace Platform
