/*
 * Turns plain values into what screens show: amounts into text with a currency sign, names into
 * initials, channels and hexadecimal text into colours. The functions keep no state, and unusual
 * input ends in a fallback result, not an error.
 */
#include "ui/Style.h"

#include "base/Money.h"
#include "ui/Theme.h"

#include <QTextBoundaryFinder>

namespace Ui {

namespace {
// The first character as the user sees it (a whole grapheme cluster).
QString firstGrapheme(const QString &text)
{
    // A letter followed by a combining accent is two code units but one grapheme, so cutting at
    // the boundary keeps the accent.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text.left(1);
}
} // namespace

namespace Style {

QColor brand()
{
    return Theme::brand();
}

QString rub(double amount)
{
    return Lumera::rub(amount);
}

QString money(double amount, const std::optional<QString> &currency)
{
    // An absent currency counts as roubles. The amount 1234.5 with "usd" gives "1234.50", U+00A0
    // and "$".
    const QString code = currency ? currency->toUpper() : QStringLiteral("RUB");
    if (code == QLatin1String("RUB"))
        return rub(amount);
    QString sign = code;
    if (code == QLatin1String("USD"))
        sign = QStringLiteral("$");
    else if (code == QLatin1String("EUR"))
        sign = QStringLiteral("\u20AC");
    else if (code == QLatin1String("KZT"))
        sign = QStringLiteral("\u20B8");
    else if (code == QLatin1String("KGS"))
        sign = QStringLiteral("сом");
    // asprintf formats in the C locale: a point, no grouping.
    return QString::asprintf("%.2f", amount) + QChar(0x00A0) + sign;
}

} // namespace Style

QString initials(const QString &name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        out += firstGrapheme(words.at(i));
    }
    // Upper-casing the joined text may lengthen it: "ß" becomes "SS".
    out = out.toUpper();
    return out.isEmpty() ? QStringLiteral("?") : out;
}

QColor channelColor(Models::AdminChatChannel channel)
{
    using Models::AdminChatChannel;
    switch (channel) {
    case AdminChatChannel::all: return QColor::fromRgb(142, 142, 147);
    case AdminChatChannel::wa: return QColor::fromRgb(37, 211, 102);
    case AdminChatChannel::tg: return QColor::fromRgb(0, 136, 204);
    case AdminChatChannel::email: return QColor::fromRgb(124, 58, 237);
    case AdminChatChannel::app: return QColor::fromRgb(184, 11, 168);
    case AdminChatChannel::instagram: return QColor::fromRgb(228, 64, 95);
    case AdminChatChannel::max: return QColor::fromRgb(0, 119, 255);
    }
    // Reached only by a value outside the listed enumerators.
    return QColor::fromRgb(142, 142, 147);
}

QColor colorFromHex(const QString &hex)
{
    QString s = hex;
    while (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('#')))
        s.chop(1);
    s = s.toUpper();
    // Read hexadecimal digits from the start as an unsigned 64-bit number.
    quint64 value = 0;
    bool overflow = false;
    for (QChar c : s) {
        int digit;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        else
            break;
        // Bits set in the top four mean that the next shift would push a digit out. Leading zeros
        // do not count towards this.
        if (value >> 60)
            overflow = true; // too large: the scanner gives the largest value
        value = (value << 4) | static_cast<quint64>(digit);
    }
    if (overflow)
        value = ~quint64(0);
    // "25D366" gives 37, 211, 102. A short "FFF" is not widened: it reads as 0x000FFF and gives 0,
    // 15, 255. Bits above 23 are dropped, and an overflowed value, all ones, gives white.
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

} // namespace Ui
