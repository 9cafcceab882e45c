#pragma once

// A relay on 127.0.0.1 for one engine of an https stream: its transfers go
// through it as through a web proxy, and it only tunnels. A CONNECT is
// answered by connecting to the host named (within a bound) and copying the
// bytes both ways until either side closes, so TLS stays end to end and the
// engine still checks the real server's certificate. Any other request (a
// plain-http one: an https stream sent on to plain http by a redirect) is
// refused with 403 and told, and never leaves the machine.
//
// Nobody else may use it: every request must carry the relay's own random
// secret (Basic proxy credentials, asked for with 407). Each accepted
// connection is a pipe of its own with its own upstream socket, on a thread
// of its own; stop() closes every one and joins every thread. It knows
// nothing of the engine or the service.

#include <QByteArray>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform {

class MediaRelay {
public:
    // A relay listening on an ephemeral port; `refused` runs on a relay
    // thread for every plain request that came with the secret. Null when no
    // socket could be opened.
    static std::unique_ptr<MediaRelay> start(std::function<void()> refused);
    ~MediaRelay();
    MediaRelay(const MediaRelay &) = delete;
    MediaRelay &operator=(const MediaRelay &) = delete;

    // "http://user:secret@127.0.0.1:port", for the engine alone: never logged.
    QByteArray proxyUrl() const;
    quint16 port() const { return m_port; }

    // Closes the listening socket and every tunnel, and joins every thread
    // (a name lookup under way is waited for). Idempotent.
    void stop();

    // How long a CONNECT may take to reach its host, and a request to come whole.
    static constexpr int kConnectMs = 15000;
    static constexpr int kRequestMs = 10000;
    // Connections open at once, at most; more are closed unanswered.
    static constexpr int kConnections = 32;

    // Of the process: tunnels ever opened, and relay threads running now.
    static int tunnelsOpened();
    static int threadsRunning();

private:
    MediaRelay() = default;
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void acceptLoop();
    void serve(int client);
    void reap(bool all);

    std::function<void()> m_refused;
    int m_listen = -1;
    int m_wake = -1; // readable once the relay stops
    quint16 m_port = 0;
    QByteArray m_user;
    QByteArray m_secret;
    std::thread m_acceptor;
    std::mutex m_lock;
    std::list<Connection> m_connections; // the acceptor's
    bool m_stopped = false;
};

} // namespace Platform
