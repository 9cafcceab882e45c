/*
 * Turns client data into what the card shows or sends: labels, tones, summaries, message texts and
 * URLs. These are free functions that keep no changing state, and apart from
 * generateRandomPassword() their results follow from the arguments; even the current time is
 * passed in. The credential texts build on one another: versioned() supplies the password line for
 * three of the messages, emailBody() feeds credentialsMailto() and telegramText() feeds
 * telegramShareUrl().
 */
#include "clientcard/FactsLogic.h"

#include "base/Money.h"
#include "base/PercentEncoding.h"
#include "clientcard/ClientCardLogic.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <charconv>

namespace ClientCard {

// Adds the sign only when it is absent, so "user" and "@user" both come out as "@user".
QString withAt(const QString &value)
{
    return value.startsWith(QLatin1Char('@')) ? value : QStringLiteral("@") + value;
}

// Walks the fixed table rather than the bundle's map, so rows keep the table's order and networks
// outside it are left out.
QList<SocialRow> socialRows(const std::optional<Api::ClientBundle> &bundle)
{
    static const std::pair<const char *, const char *> known[] = {
        {"instagram", "Instagram"}, {"telegram", "Telegram"}, {"vk", "VK"}, {"whatsapp", "WhatsApp"}};
    QList<SocialRow> rows;
    if (!bundle)
        return rows;
    for (const auto &[key, label] : known) {
        const auto it = bundle->socialNetworks.constFind(QString::fromLatin1(key));
        if (it != bundle->socialNetworks.constEnd())
            rows.append({QString::fromLatin1(label), withAt(*it)});
    }
    return rows;
}

// The bundle's phones win as a whole and are not merged with the client's own number, which serves
// only when the bundle is absent or lists none.
QStringList phoneList(const Models::AdminClient &client, const std::optional<Api::ClientBundle> &bundle)
{
    if (bundle && !bundle->phones.isEmpty())
        return bundle->phones;
    if (client.phone)
        return {*client.phone};
    return {};
}

// Ignores case when matching. An unknown status is shown as it came, in its original case and a
// neutral tone.
Badge dealStatusBadge(const QString &status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("paid") || s == QLatin1String("won") || s == QLatin1String("success"))
        return {QStringLiteral("Оплачено"), Tone::green};
    if (s == QLatin1String("pending") || s == QLatin1String("new") || s == QLatin1String("open"))
        return {QStringLiteral("Ожидает"), Tone::orange};
    if (s == QLatin1String("cancelled") || s == QLatin1String("canceled") || s == QLatin1String("lost")
        || s == QLatin1String("failed"))
        return {QStringLiteral("Отменена"), Tone::red};
    return {status, Tone::secondary};
}

// Matches exact case, unlike dealStatusBadge(); whatever is not listed, an empty status included,
// turns red.
Tone paymentTone(const QString &status)
{
    if (status == QLatin1String("succeeded") || status == QLatin1String("paid"))
        return Tone::green;
    if (status == QLatin1String("pending"))
        return Tone::orange;
    return Tone::red;
}

// A payment without a currency counts as roubles.
bool isRouble(const QString &currency)
{
    return currency.isEmpty() || currency.compare(QLatin1String("RUB"), Qt::CaseInsensitive) == 0;
}

QString paymentAmount(const Api::ClientPagePayment &payment)
{
    if (isRouble(payment.currency))
        return Lumera::rub(payment.amount);
    return Lumera::money(payment.amount, Lumera::currencySymbol(payment.currency));
}

// No label means no toggle is needed. With three enrollments above the limit the collapsed label
// is "Ещё (3)".
std::optional<QString> enrollmentsMoreLabel(int total, bool expanded)
{
    if (total <= kEnrollmentLimit)
        return std::nullopt;
    if (expanded)
        return QStringLiteral("Свернуть");
    return QStringLiteral("Ещё (") + QString::number(total - kEnrollmentLimit) + QLatin1Char(')');
}

// Clamps in 64 bits before narrowing, so a huge value cannot wrap in the cast: -5 gives 0, 250
// gives 100.
int clampedPercent(qint64 percent)
{
    return int(std::clamp<qint64>(percent, 0, 100));
}

// Two active links out of five read "2 активных ссылок · 5 всего".
QString accessSummary(const QList<Api::AccessLink> &links)
{
    const auto active = std::count_if(links.begin(), links.end(), [](const auto &l) { return l.isActive; });
    return QString::number(active) + QStringLiteral(" активных ссылок · ") + QString::number(links.size())
        + QStringLiteral(" всего");
}

// Accepts an optional sign and ASCII digits only; empty text, spaces, fractions and values outside
// qint64 give the fallback.
qint64 wholeNumberOr(const QString &text, qint64 fallback)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return fallback;
    const QByteArray bytes = text.toLatin1();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // std::from_chars reads a minus but rejects a plus, so the plus is skipped by hand.
    if (*begin == '+')
        ++begin;
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, 10);
    // The end check also catches a trailing newline, which "$" in the pattern lets through.
    if (ec != std::errc() || ptr != end)
        return fallback; // beyond 64 bits
    return value;
}

// Builds "tavi-", four digits, a dash and four letters. The number is zero-padded to keep the
// length fixed, so 42 becomes "0042". The alphabet leaves out "l" and "o", which are easily
// misread as digits.
QString generateRandomPassword()
{
    static const QString letters = QStringLiteral("abcdefghijkmnpqrstuvwxyz");
    QRandomGenerator *random = QRandomGenerator::system();
    QString password = QStringLiteral("tavi-") + QStringLiteral("%1").arg(random->bounded(10000), 4, 10, QLatin1Char('0'))
        + QLatin1Char('-');
    for (int i = 0; i < 4; ++i)
        password += letters.at(random->bounded(int(letters.size())));
    return password;
}

namespace {
// Puts the version beside the password: version 2 gives "Пароль (P2): " and then the password.
QString versioned(const Credentials &c)
{
    return QStringLiteral("Пароль (P") + QString::number(c.version) + QStringLiteral("): ") + c.password;
}
} // namespace

// Drops the login line when there is no email, whereas the other three messages keep it with an
// empty value. The password line here carries no version.
QString credentialsText(const Credentials &c)
{
    QStringList lines{QStringLiteral("Данные для входа в личный кабинет:"), QString(),
                      QStringLiteral("Ссылка: ") + c.loginUrl};
    if (c.email)
        lines << QStringLiteral("Логин: ") + *c.email;
    lines << QStringLiteral("Пароль: ") + c.password;
    return lines.join(QLatin1Char('\n'));
}

QString whatsAppText(const Credentials &c)
{
    return QStringList{QStringLiteral("Ваши данные для входа в личный кабинет"), QString(),
                       QStringLiteral("Ссылка: ") + c.loginUrl, QStringLiteral("Логин: ") + c.email.value_or(QString()),
                       versioned(c), QString(), QStringLiteral("Если возникнут вопросы - напишите нам!")}
        .join(QLatin1Char('\n'));
}

QString emailBody(const Credentials &c)
{
    return QStringList{QStringLiteral("Здравствуйте!"), QString(), QStringLiteral("Ссылка: ") + c.loginUrl,
                       QStringLiteral("Логин: ") + c.email.value_or(QString()), versioned(c), QString(),
                       QStringLiteral("С уважением,"), QStringLiteral("Команда поддержки")}
        .join(QLatin1Char('\n'));
}

QString telegramText(const Credentials &c)
{
    return QStringList{QStringLiteral("Данные для входа"), QString(), QStringLiteral("Ссылка: ") + c.loginUrl,
                       QStringLiteral("Логин: ") + c.email.value_or(QString()), versioned(c)}
        .join(QLatin1Char('\n'));
}

// Subject and body are encoded before joining, since a raw "&" or line break in them would break
// the query apart. Strict mode makes QUrl reject malformed text instead of repairing it.
QUrl credentialsMailto(const QString &email, const Credentials &c)
{
    const QString text = QStringLiteral("mailto:") + Lumera::encodePathSegment(email)
        + QStringLiteral("?subject=")
        + Lumera::encodeQueryComponent(QStringLiteral("Ваши данные для входа в личный кабинет"))
        + QStringLiteral("&body=") + Lumera::encodeQueryComponent(emailBody(c));
    return QUrl(text, QUrl::StrictMode);
}

// Percent-encodes everything except ASCII letters and digits, byte by byte over UTF-8. The base
// must not carry a query already, because "?url=" is appended as it is.
QUrl telegramShareUrl(const QString &shareBase, const Credentials &c)
{
    QString encoded;
    for (const char byte : telegramText(c).toUtf8()) {
        // Plain char may be signed, and bytes of Cyrillic text would then be negative and spoil
        // the hex output.
        const auto u = static_cast<unsigned char>(byte);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            encoded += QLatin1Char(char(u));
        else
            encoded += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return QUrl(shareBase + QStringLiteral("?url=") + encoded, QUrl::StrictMode);
}

// Names the channels that delivered, for example "email + Telegram"; with none, the text says the
// link exists but reached nobody.
QString longLinkResult(const Api::CabinetLinkResult &result)
{
    QStringList names;
    if (result.email)
        names << QStringLiteral("email");
    if (result.whatsApp)
        names << QStringLiteral("WhatsApp");
    if (result.telegram)
        names << QStringLiteral("Telegram");
    if (names.isEmpty())
        return QStringLiteral("Ссылка создана, но ни один канал не доставил.");
    return QStringLiteral("Ссылка отправлена: ") + names.join(QStringLiteral(" + ")) + QStringLiteral(". Действует 30 дней.");
}

// Rounds down to the largest unit and drops the rest: 90000 seconds ahead is one day and one hour,
// shown as "через 1 дн.". Under an hour there is no number, and a zero difference counts as the
// future.
QString humanTimeUntil(const QDateTime &date, const QDateTime &now)
{
    const qint64 s = now.secsTo(date);
    const qint64 a = s < 0 ? -s : s;
    const qint64 days = a / 86400;
    const qint64 hours = (a % 86400) / 3600;
    if (days == 0 && hours == 0)
        return s < 0 ? QStringLiteral("недавно") : QStringLiteral("скоро");
    if (days == 0)
        return s < 0 ? QString::number(hours) + QStringLiteral(" ч. назад")
                     : QStringLiteral("через ") + QString::number(hours) + QStringLiteral(" ч.");
    return s < 0 ? QString::number(days) + QStringLiteral(" дн. назад")
                 : QStringLiteral("через ") + QString::number(days) + QStringLiteral(" дн.");
}

// The flags are tested in order, so an active link is shown as working even if another flag is
// set; expired comes next, then used, and what remains is shown as revoked.
LinkStatus linkStatus(const Api::AccessLink &link, const QDateTime &now)
{
    const QString used = QString::number(link.currentUses) + QLatin1Char('/') + QString::number(link.maxUses);
    LinkStatus status;
    if (link.isActive) {
        // Active links show the uses left, the others the uses made: with 2 of 5 used, "осталось
        // 3/5" here against "2/5" below.
        status = {QStringLiteral("Работает"), Tone::green,
                  QStringLiteral("осталось ") + QString::number(link.maxUses - link.currentUses) + QLatin1Char('/')
                      + QString::number(link.maxUses),
                  std::nullopt};
        if (link.expiresAt)
            status.expiryLine = QStringLiteral("истекает ") + humanTimeUntil(*link.expiresAt, now);
    } else if (link.isExpired) {
        status = {QStringLiteral("Истекла"), Tone::orange, used, std::nullopt};
        // Without an expiry date the line stays unset.
        if (link.expiresAt)
            status.expiryLine = QStringLiteral("истекла ") + humanTimeUntil(*link.expiresAt, now);
    } else {
        status = link.isUsed ? LinkStatus{QStringLiteral("Использована"), Tone::secondary, used, std::nullopt}
                             : LinkStatus{QStringLiteral("Отозвана"), Tone::red, used, std::nullopt};
        if (link.expiresAt)
            status.expiryLine = QStringLiteral("использована полностью");
    }
    return status;
}

} // namespace ClientCard
