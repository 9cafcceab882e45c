#pragma once

// The generated files behind the inbox's addresses (see SampleInbox.cpp).

#include <QByteArray>
#include <QString>

namespace Demo {

QByteArray avatarPng(const QString &name);   // a soft disc with a silhouette, per name
QByteArray chatJpeg(const QString &name);    // a small landscape picture
QByteArray voiceWav(const QString &name);    // 3 seconds of a soft hum, 16-bit mono PCM
QByteArray filePdf(const QString &name);     // a one-page PDF

} // namespace Demo
