#pragma once

// A loopback HTTP/1.1 server on a thread of its own that ends its answers in
// every way a transfer can end: a chunked body without its last chunk, a
// length not met, a reset, or whole (close-delimited, with a length, chunked).
// Each connection gets one answer and is then closed or reset; the answer is
// sent after the request has come, or at once when the connection opens (the
// race in which Qt may take the close for one before any answer).

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace TestSupport {

class CutServer {
public:
    enum class Ending { close, reset };
    // afterRequest: once the whole request has come. atOnce: as soon as the
    // connection opens, then the request is read (and dropped) until the
    // client closes. atOnceAndGone: as soon as the connection opens, closed at
    // once: the request then meets a closed socket, which answers it with a reset.
    enum class When { afterRequest, atOnce, atOnceAndGone };
    static const char *name(When when);
    struct Answer {
        QByteArray bytes;            // status line, headers and body as sent
        Ending ending = Ending::close;
        When when = When::afterRequest;
    };

    // The kinds of answer every test of cut transfers goes through, each a
    // 200 carrying `body`; `moreHeaders` are whole header lines ("Name: value\r\n").
    enum class Kind { chunkedCut, lengthShort, reset, closeWhole, lengthWhole, chunkedWhole };
    static constexpr Kind kKinds[] = {Kind::chunkedCut, Kind::lengthShort, Kind::reset,
                                      Kind::closeWhole, Kind::lengthWhole, Kind::chunkedWhole};
    static const char *name(Kind kind);
    static bool isWhole(Kind kind);
    static Answer answer(Kind kind, const QByteArray &body, When when = When::afterRequest,
                         const QByteArray &contentType = "application/json", const QByteArray &moreHeaders = {});

    CutServer();
    ~CutServer();
    CutServer(const CutServer &) = delete;
    CutServer &operator=(const CutServer &) = delete;

    // What every later connection gets.
    void setAnswer(Answer answer);
    // The first later connection gets the first answer, the next the next,
    // and every one after the list the last.
    void setAnswers(std::vector<Answer> answers);
    QString baseUrl() const;
    int connections() const { return m_connections; }

private:
    void serve(int fd);

    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_connections{0};
    mutable std::mutex m_lock;
    std::vector<Answer> m_answers{Answer()};
    size_t m_next = 0;
};

} // namespace TestSupport
