#pragma once

// The content of one inbox dialog: its messages and their files.

#include "records/Hashing.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace Models {

// One file of a message. Equality and hashing cover all six fields in order.
struct ThreadAttachment {
    QString type;                      // "image", "audio", "voice", "video", else a plain file ("file")
    QString url;                       // absolute address
    std::optional<QString> mimeType;
    std::optional<QString> fileName;
    std::optional<double> durationSec; // playing time of audio and voice files
    std::optional<int64_t> sizeBytes;

    friend bool operator==(const ThreadAttachment &, const ThreadAttachment &) = default;
};

// Each optional is fed as a presence marker (0, or 1 and the value); -0.0 hashes like 0.
size_t qHash(const ThreadAttachment &a, size_t seed = 0);

// One message of a dialog; identified by id. The first six fields are fixed
// once the message exists; attachments and status change on a copy.
struct ThreadMessage {
    // Delivery state, compared and hashed by case.
    enum class Status {
        sending, // typed here, the reply call has not returned
        sent,    // delivered to the server (every message read from it)
        failed,  // the reply call failed
        unconfirmed, // the reply call got no answer; the server is asked whether it has it
    };

    QString id;
    QString direction;   // "outbound" (the school sent it) or "inbound"
    QString text;
    QString messageType; // the server's kind of message, "text" by default
    QDateTime createdAt;
    std::optional<QString> instanceLabel; // the messenger account that carried it
    QList<ThreadAttachment> attachments;
    Status status = Status::sent;

    // Only exactly "outbound" counts as the school's message.
    bool isOutbound() const { return direction == QLatin1String("outbound"); }
};

} // namespace Models
