/*
 * Turns a message's raw text into rich text with clickable addresses. detectLinks() finds the
 * addresses and gives each as a position in the raw text plus the URL to open; linkedHtml() walks
 * these in order, escaping what lies between them. MessageText shows the result and hands an
 * activated link to Platform::openExternal().
 */
#include "inbox/MessageText.h"

#include "platform/ExternalUrl.h"
#include "ui/Theme.h"

#include <QRegularExpression>

namespace Inbox {

QList<DetectedLink> detectLinks(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:https?://|www\.)[^\s<>"«»]+|[\w.+-]+@[\w-]+(?:\.[\w-]+)+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QList<DetectedLink> out;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        QString found = match.captured(0);
        // Closing punctuation after an address belongs to the sentence.
        while (!found.isEmpty() && QStringLiteral(".,;:!?)]}'»").contains(found.back())) {
            // A closing bracket stays while the match opens at least as many: "x_(y)" has one of
            // each and is kept, "x)" has none open and loses it.
            if (found.back() == QLatin1Char(')') && found.count(QLatin1Char('(')) >= found.count(QLatin1Char(')')))
                break;
            found.chop(1);
        }
        if (found.isEmpty())
            continue;
        QString address = found;
        if (found.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            address = QStringLiteral("http://") + found;
        else if (!found.contains(QLatin1String("://")))
            address = QStringLiteral("mailto:") + found;
        const QUrl url(address, QUrl::TolerantMode);
        // An address refused here stays in the text as plain characters.
        if (!url.isValid() || !Platform::isExternallyOpenable(url))
            continue;
        // Start and length count in the raw text, without the added scheme or the chopped
        // punctuation, which linkedHtml() then writes as ordinary text.
        out.append(DetectedLink{match.capturedStart(0), found.size(), url});
    }
    return out;
}

namespace {
QString escaped(QStringView text)
{
    // Escaping comes first, or the line break tags would be escaped too.
    return text.toString().toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}
} // namespace

QString linkedHtml(const QString &text, const QColor &linkColor)
{
    QString html;
    qsizetype at = 0;
    for (const DetectedLink &link : detectLinks(text)) {
        html += escaped(QStringView(text).mid(at, link.start - at));
        // One arg() call fills all three places at once. Chained calls would take a "%20" in the
        // encoded address for a placeholder.
        html += QStringLiteral("<a style=\"color:%1; text-decoration: underline\" href=\"%2\">%3</a>")
                    .arg(linkColor.name(), link.url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                         escaped(QStringView(text).mid(link.start, link.length)));
        at = link.start + link.length;
    }
    html += escaped(QStringView(text).mid(at));
    return QStringLiteral("<span style=\"white-space: pre-wrap\">") + html + QStringLiteral("</span>");
}

QColor MessageText::linkColor(bool outbound)
{
    // Outbound text is white as well, so there only the underline marks a link.
    return outbound ? QColor(Qt::white) : QColor::fromRgbF(0, 0.5333333333333333f, 0.8f);
}

MessageText::MessageText(const QString &raw, bool outbound, bool empty, QWidget *parent)
    : Ui::WrappedText(QString(), [empty] {
          QFont f = Ui::Theme::font(Ui::TextStyle::body);
          f.setItalic(empty);
          return f;
      }(), outbound ? QColor(Qt::white) : Ui::Theme::primaryText(), 0, true, parent),
      m_raw(raw), m_empty(empty)
{
    setHtml(linkedHtml(raw, linkColor(outbound))); // built from escaped text: only the anchors are markup
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    QPalette pal = palette();
    pal.setColor(QPalette::Link, linkColor(outbound));
    setPalette(pal);
    connect(this, &Ui::WrappedText::linkActivated, this, [](const QString &href) { Platform::openExternal(QUrl(href)); });
}

} // namespace Inbox
