#pragma once

// A write whose answer the service holds back: the stub stores what each
// write carried at once (its lists show it from then on) and keeps the
// answer until the test lets it go, as an answer, a failure, or no answer at
// all (the connection closes: the outcome is unknown to the client).
//
//     HeldWrite held(stub, "POST", "/api/things", [&](const Httpd::Request &r) { stored << text(r); });
//     ... the list arrives with the write's copy ...
//     held.release(row.fate);

#include "StubServer.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace TestSupport {

enum class HeldFate {
    answered, // the service answers that it stored it
    failed,   // the service answers with an error status
    never,    // the connection closes without an answer
};

struct HeldFateCase {
    const char *name;
    HeldFate fate;
};

inline const std::vector<HeldFateCase> &heldFates()
{
    static const std::vector<HeldFateCase> cases{
        {"the answer comes", HeldFate::answered},
        {"the answer is a failure", HeldFate::failed},
        {"the answer never comes", HeldFate::never},
    };
    return cases;
}

class HeldWrite {
public:
    HeldWrite(StubServer &stub, const QByteArray &method, const QByteArray &path,
              std::function<void(const Httpd::Request &)> store)
        : m_held(std::make_shared<QList<QPointer<Httpd::Responder>>>())
    {
        stub.onRaw(method, path, [held = m_held, store](const Httpd::Request &request, Httpd::Responder *responder) {
            if (store)
                store(request);
            held->append(responder);
        });
    }

    // Writes that arrived and wait for their answer.
    int waiting() const
    {
        int n = 0;
        for (const auto &r : std::as_const(*m_held))
            n += r && !r->answered() ? 1 : 0;
        return n;
    }

    // Lets every held answer go with `fate`.
    void release(HeldFate fate)
    {
        const QList<QPointer<Httpd::Responder>> held = *m_held;
        m_held->clear();
        for (const auto &r : held) {
            if (!r || r->answered())
                continue;
            switch (fate) {
            case HeldFate::answered:
                r->send(201, "{}");
                break;
            case HeldFate::failed:
                r->send(500, R"({"message":"Ошибка"})");
                break;
            case HeldFate::never:
                r->closeWithoutAnswer();
                break;
            }
        }
    }

private:
    std::shared_ptr<QList<QPointer<Httpd::Responder>>> m_held;
};

} // namespace TestSupport
