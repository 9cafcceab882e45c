#pragma once

// File-system pieces the inbox's caches share: private folders, and the
// test for a web address.

#include <QString>
#include <QUrl>

namespace Inbox {

// Makes `path` a folder of mode 0700 (with missing parents); false when it
// cannot be made or is a link.
bool makePrivateDir(const QString &path);

// http or https with a host.
bool isWebUrl(const QUrl &url);

} // namespace Inbox
