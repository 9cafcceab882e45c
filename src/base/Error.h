#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace Lumera {

// Base of every error the project throws. description() is the text shown to
// the user unchanged; what() is its UTF-8 form.
class Error : public std::exception {
public:
    explicit Error(QString description)
        : m_description(std::move(description)), m_utf8(m_description.toStdString()) {}

    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_description;
    std::string m_utf8;
};

// A failure of the network transport (no connection, time-out, a cut-off
// answer). Its description is a short Russian text for the user; Qt's own
// text only reaches the log.
class TransportError : public Error {
public:
    // Not a Qt code: the answer ended before the body it announced was complete.
    static constexpr int kIncompleteAnswer = 1000;
    // Not a Qt code: the answer was larger than the call accepts.
    static constexpr int kAnswerTooLarge = 1001;
    // Not a Qt code: a write was answered with a gateway's status (502, 503,
    // 504, 520-524): the answer did not come through from the service.
    static constexpr int kGatewayFailure = 1002;

    // Why a secure connection was refused (SslHandshakeFailedError).
    enum class TlsRefusal { unknown, untrusted, expired, notYetValid, nameMismatch, protocol };

    TransportError(QString description, int code, bool canceled = false)
        : Error(std::move(description)), m_code(code), m_canceled(canceled) {}

    // The one place a network failure becomes an error: `code` is a
    // QNetworkReply::NetworkError (or kIncompleteAnswer). Logs Qt's text,
    // with any address cut to its origin and path.
    static TransportError fromNetwork(int code, const QString &qtText, TlsRefusal tls = TlsRefusal::unknown);
    // A write answered with a gateway's `status` (kGatewayFailure); its text
    // is the answer's own `message` where it had one.
    static TransportError gateway(int status, const std::optional<QString> &message = std::nullopt);
    // The Russian text shown for a failure code.
    static QString messageFor(int code, TlsRefusal tls = TlsRefusal::unknown);
    // Qt's text with the query, fragment and user part of every address removed.
    static QString redacted(const QString &text);

    int code() const noexcept { return m_code; }
    bool canceled() const noexcept { return m_canceled; }

private:
    int m_code;
    bool m_canceled;
};

// A body that cannot be read as the answer it should be. Its description is
// Russian for the user; a reader's own text only reaches the log.
class JsonError : public Error {
public:
    using Error::Error;

    // The one place a reader's failure becomes an error: one sentence for
    // every answer that cannot be read, and `readerText` in the log.
    static JsonError unreadable(const QString &readerText);
    // The sentence shown for an answer that cannot be read.
    static QString unreadableText();
};

// Describes any exception for display: our own errors by their description,
// anything else by what().
QString describe(const std::exception &e);

} // namespace Lumera
