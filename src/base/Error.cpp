/*
 * Turns transport failures and unreadable answers into exceptions that carry a sentence for the
 * user, while the technical detail goes to the log. fromNetwork() takes its sentence from
 * messageFor() and passes Qt's text through redacted() before logging it; describe() later gives
 * the display text of whichever exception was caught.
 */
#include "base/Error.h"

#include <QDebug>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QtGlobal>

namespace Lumera {

QString describe(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Error *>(&e))
        return own->description();
    return QString::fromUtf8(e.what());
}

QString TransportError::messageFor(int code, TlsRefusal tls)
{
    if (code == QNetworkReply::SslHandshakeFailedError) {
        const QString refused = QStringLiteral("Не удалось установить защищённое соединение");
        // Every TlsRefusal value returns here. A new one without a case would fall through to the
        // general switch and read "Ошибка сети".
        switch (tls) {
        case TlsRefusal::untrusted:
            return refused + QStringLiteral(": сертификат сервера не является доверенным");
        case TlsRefusal::expired:
            return refused + QStringLiteral(": срок действия сертификата сервера истёк");
        case TlsRefusal::notYetValid:
            return refused + QStringLiteral(": срок действия сертификата сервера ещё не наступил");
        case TlsRefusal::nameMismatch:
            return refused + QStringLiteral(": сертификат выдан для другого адреса");
        case TlsRefusal::protocol:
            return refused + QStringLiteral(": сервер не принимает версию протокола TLS");
        case TlsRefusal::unknown:
            return refused;
        }
    }
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Сервер недоступен: соединение отклонено");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Сервер не найден");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Сервер не отвечает");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Нет подключения к сети");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Запрос отменён");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Сервер закрыл соединение");
    // The project's own codes share this switch with Qt's, so their numbers must not collide.
    // kGatewayFailure has no case, because gateway() brings its own text.
    case kIncompleteAnswer:
        return QStringLiteral("Ответ сервера получен не полностью");
    case kAnswerTooLarge:
        return QStringLiteral("Ответ сервера слишком большой");
    default:
        return QStringLiteral("Ошибка сети");
    }
}

QString TransportError::redacted(const QString &text)
{
    // scheme://[user@]host[:port][/path][?query][#fragment]: keep scheme, host, port and path.
    static const QRegularExpression url(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://)(?:[^\s/?#@]*@)?([^\s/?#]*)([^\s?#]*)[?#]?\S*)"));
    QString out = text;
    // The groups put back are scheme, host with port, and path. The user part is matched but not
    // captured, and the match runs on to the next whitespace, so a path ending in "?id=5#top"
    // loses that ending.
    out.replace(url, QStringLiteral("\\1\\2\\3"));
    return out;
}

TransportError TransportError::fromNetwork(int code, const QString &qtText, TlsRefusal tls)
{
    // Only the sentence follows this value; the log line and the error's code() keep the code Qt
    // gave.
    int shown = code;
    // Qt reports an unreachable network as an unknown socket failure.
    if (code == QNetworkReply::UnknownNetworkError && qtText.contains(QLatin1String("unreachable"), Qt::CaseInsensitive))
        shown = QNetworkReply::TemporaryNetworkFailureError;
    qWarning().noquote() << QStringLiteral("[api] transport failure %1: %2").arg(code).arg(redacted(qtText));
    return TransportError(messageFor(shown, tls), code, code == QNetworkReply::OperationCanceledError);
}

TransportError TransportError::gateway(int status, const std::optional<QString> &message)
{
    qWarning().noquote() << QStringLiteral("[api] a write was answered %1, a gateway's status").arg(status);
    // Without a message, status 502 reads "Сервер не ответил (502)". A message that is present but
    // empty is kept as it is. The status itself appears only in texts, since code() is
    // kGatewayFailure.
    return TransportError(message.value_or(QStringLiteral("Сервер не ответил (%1)").arg(status)), kGatewayFailure);
}

QString JsonError::unreadableText()
{
    return QStringLiteral("Не удалось прочитать ответ сервера");
}

JsonError JsonError::unreadable(const QString &readerText)
{
    qWarning().noquote() << QStringLiteral("[api] unreadable answer: %1").arg(readerText);
    return JsonError(unreadableText());
}

} // namespace Lumera
