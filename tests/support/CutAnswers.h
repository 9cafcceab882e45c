#pragma once

// The ways an answer is lost after the service stored the write: the
// connection closes before a byte of it, the connection is reset, or the
// answer stops halfway through its body; or the answer has no length and the
// connection closes early, right after its headers or halfway through its
// body (its status of success came: the write is the service's, only what
// it answered is lost). Each leaves what the service answered unknown to the
// client.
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
    noLengthAfterTheHeaders,
    noLengthHalfABody,
};

struct CutCase {
    const char *name;
    Cut cut;
    // Without a length the cut answer reads as a whole 200 (the client
    // cannot tell where it should have ended): a write that does not read
    // its answer is simply done, and the row is one of a stored write only.
    bool readsAsWhole = false;
};

inline const std::vector<CutCase> &answerCuts()
{
    static const std::vector<CutCase> cases{
        {"closedBeforeAByte", Cut::closedBeforeAByte},
        {"reset", Cut::reset},
        {"halfABody", Cut::halfABody},
        {"noLengthAfterTheHeaders", Cut::noLengthAfterTheHeaders, true},
        {"noLengthHalfABody", Cut::noLengthHalfABody, true},
    };
    return cases;
}

// Whether a write stored (or not) can meet the cut: a cut that reads as a
// whole 200 is one of a stored write only.
inline bool cutMeets(const CutCase &c, bool stored)
{
    return stored || !c.readsAsWhole;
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
    case Cut::noLengthAfterTheHeaders:
        responder->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
        break;
    case Cut::noLengthHalfABody:
        responder->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                           + body.left(body.size() / 2));
        break;
    }
}

} // namespace TestSupport
