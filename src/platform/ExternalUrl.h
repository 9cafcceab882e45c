#pragma once

// Hands an address to the desktop's default handler (the browser, the mail
// program, the phone app). Only http, https, mailto, tel and sms addresses
// go; anything else is refused here, whoever asks.

#include <QString>
#include <QObject>
#include <QUrl>
#include <functional>

namespace Platform {

// Said where the user pressed when the desktop did not open an address.
inline const QString kOpenFailedText = QStringLiteral("Не удалось открыть ссылку в браузере.");

// http, https, mailto, tel or sms (scheme compared in lower case) and valid.
bool isExternallyOpenable(const QUrl &url);

// Opens an allowed address; false when refused or when the desktop could not open it.
bool openExternal(const QUrl &url);

// Told of an allowed address the desktop could not open (a window that has
// no place of its own to say so beside the press). One listener at a time:
// the newest `owner` holds it; its removal ends it only while it holds it.
void setOpenFailedListener(const QObject *owner, std::function<void(const QUrl &)> listener);
void removeOpenFailedListener(const QObject *owner);

// Replaces the desktop's handler (tests); an empty function restores it.
// Only allowed addresses ever reach it.
void setExternalOpener(std::function<bool(const QUrl &)> opener);

} // namespace Platform
