#pragma once

// The ways an answer is lost after the service stored the write: the
// connection closes before a byte of it, the connection is reset, or the
// answer stops halfway through its body. Each leaves the write's outcome
// unknown to the client.
//
//     cutAnswer(responder, Cut::halfABody, R"({"ok":true})");

#include "HttpServer.h"

#include <QByteArray>
#include <vector>

namespace TestSupport {

enum class Cut {
    closedBeforeAByte,
    reset,
    halfABody,
};

struct CutCase {
    const char *name;
    Cut cut;
};

inline const std::vector<CutCase> &answerCuts()
{
    static const std::vector<CutCase> cases{
        {"closedBeforeAByte", Cut::closedBeforeAByte},
        {"reset", Cut::reset},
        {"halfABody", Cut::halfABody},
    };
    return cases;
}

// Answers `body` (status 200) cut in the given way.
inline void cutAnswer(Httpd::Responder *responder, Cut cut, const QByteArray &body)
{
    switch (cut) {
    case Cut::closedBeforeAByte:
        responder->closeWithoutAnswer();
        break;
    case Cut::reset:
        responder->resetConnection();
        break;
    case Cut::halfABody:
        responder->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                           + QByteArray::number(body.size()) + "\r\n\r\n" + body.left(body.size() / 2));
        break;
    }
}

} // namespace TestSupport
