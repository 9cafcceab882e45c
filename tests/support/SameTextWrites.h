#pragma once

// Two writes with the same text, one after the other, against the stub. The
// first is stored and answered; the second meets the scenario's fate. The
// service is a slow one: its lists show the first copy only once the second
// write has come in, so the client cannot have seen it before it sent the
// second.
//
//     SameTextWrites writes(stub, "POST", "/api/things", row.second,
//                           [&](const Httpd::Request &r) { stored << r.body; });
//     ... the list route leaves out stored copy 0 while writes.firstHidden()

#include "StubServer.h"

#include <functional>
#include <memory>
#include <vector>

namespace TestSupport {

enum class WriteFate {
    stored,           // stored and answered
    dropped,          // the connection closes before the service takes it
    storedUnanswered, // stored, then the connection closes without an answer
};

// The two cases every write kind is run through.
struct SameTextCase {
    const char *name;
    WriteFate second;
    int copies;  // copies the service holds at the end
    bool failed; // the second write shows as failed, with a way to send it again
};

inline const std::vector<SameTextCase> &sameTextCases()
{
    static const std::vector<SameTextCase> cases{
        {"the second is dropped before the service", WriteFate::dropped, 1, true},
        {"the second is stored, its answer lost", WriteFate::storedUnanswered, 2, false},
    };
    return cases;
}

class SameTextWrites {
public:
    SameTextWrites(StubServer &stub, const QByteArray &method, const QByteArray &path, WriteFate second,
                   std::function<void(const Httpd::Request &)> store)
        : m_arrived(std::make_shared<int>(0))
    {
        stub.onRaw(method, path, [arrived = m_arrived, second, store](const Httpd::Request &request,
                                                                      Httpd::Responder *responder) {
            const WriteFate fate = ++*arrived == 1 ? WriteFate::stored : second;
            if (fate != WriteFate::dropped && store)
                store(request);
            if (fate == WriteFate::stored)
                responder->send(200, "{}", {}, "application/json; charset=utf-8");
            else
                responder->closeWithoutAnswer();
        });
    }

    int arrived() const { return *m_arrived; }
    // The first copy is not listed yet.
    bool firstHidden() const { return *m_arrived < 2; }

private:
    std::shared_ptr<int> m_arrived;
};

} // namespace TestSupport
