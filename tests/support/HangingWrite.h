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

} // namespace TestSupport
