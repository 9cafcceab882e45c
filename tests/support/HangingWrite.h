#pragma once

// A write whose answer never comes: the stub stores what the write carried
// and then leaves the connection open without answering, and every request
// of the test gets a short idle time-out, so the client's time-out ends the
// call quickly.
//
//     ShortTimeouts shortTimeouts;
//     hangAfterStoring(stub, "POST", "/api/things", [&](const Httpd::Request &r) { stored << r.body; });

#include "StubServer.h"
#include "api/WriteCheck.h"

#include <functional>
#include <memory>

namespace TestSupport {

class ShortTimeouts {
public:
    explicit ShortTimeouts(int ms = 300) { Api::setTimeoutCapForTests(ms); }
    ~ShortTimeouts() { Api::setTimeoutCapForTests(0); }
    ShortTimeouts(const ShortTimeouts &) = delete;
    ShortTimeouts &operator=(const ShortTimeouts &) = delete;
};

inline void hangAfterStoring(StubServer &stub, const QByteArray &method, const QByteArray &path,
                             std::function<void(const Httpd::Request &)> store)
{
    stub.onRaw(method, path, [store](const Httpd::Request &request, Httpd::Responder *) {
        if (store)
            store(request);
    });
}

// A reload that gets no answer for a while: the first `hangs` requests to the
// path are left without an answer (the client's time-out ends them), then
// `answer` answers each one. `hangs` counts down as they come.
inline void answerAfterHanging(StubServer &stub, const QByteArray &method, const QByteArray &path,
                               std::shared_ptr<int> hangs, StubServer::Script answer)
{
    stub.onRaw(method, path, [hangs, answer](const Httpd::Request &request, Httpd::Responder *responder) {
        if (*hangs > 0) {
            --*hangs;
            return;
        }
        const StubReply reply = answer(request);
        responder->send(reply.status, reply.body, reply.headers, reply.contentType);
    });
}

} // namespace TestSupport
