#pragma once

// A message's text with its web and mail addresses made clickable. The text
// itself is always shown as plain text; only the detected links are links.

#include "ui/WrappedText.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace Inbox {

struct DetectedLink {
    qsizetype start = 0;
    qsizetype length = 0;
    QUrl url;
};

// http(s) addresses, "www." addresses (as http) and e-mail addresses (as
// mailto); trailing punctuation is not part of a link.
QList<DetectedLink> detectLinks(const QString &text);
// The label's rich text: every character escaped, the links as anchors.
QString linkedHtml(const QString &text, const QColor &linkColor);

// Wraps between words and, where one word is wider than the bubble, inside it.
class MessageText : public Ui::WrappedText {
    Q_OBJECT
public:
    MessageText(const QString &raw, bool outbound, bool empty, QWidget *parent = nullptr);

    const QString &raw() const { return m_raw; }
    bool isPlaceholder() const { return m_empty; }
    static QColor linkColor(bool outbound);

private:
    QString m_raw;
    bool m_empty;
};

} // namespace Inbox
