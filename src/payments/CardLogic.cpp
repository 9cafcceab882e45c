/*
 * Computes what the feed cards show: Russian labels, colours as ColorSpec values, phone and time
 * texts, and the steps of a client's way to a payment. The functions keep no state between calls.
 * Two of them assemble whole journeys, unpaidJourney from a list of unpaid items and
 * paymentJourney from a payment and such items; both put failures newest first and attach the
 * lead's time as the start of the later steps. Status, channel and author codes are lowered before
 * comparing, and unknown ones still give a text.
 */
#include "payments/CardLogic.h"

#include "base/DateText.h"
#include "base/Money.h"
#include "base/PhoneCountry.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace Payments {

// Fixed colours carry NamedColor::none and an rgb value; named ones leave rgb invalid and get
// their colour from the theme in resolve.
static ColorSpec rgb(int r, int g, int b) { return {NamedColor::none, QColor(r, g, b)}; }
static ColorSpec frac(double r, double g, double b) { return {NamedColor::none, QColor::fromRgbF(float(r), float(g), float(b))}; }
static ColorSpec named(NamedColor c) { return {c, {}}; }

ColorSpec unpaidSourceColor(const QString &source)
{
    if (source == QLatin1String("lead"))
        return rgb(130, 90, 170);
    if (source == QLatin1String("deal"))
        return rgb(212, 160, 24);
    if (source == QLatin1String("payment_failed"))
        return named(NamedColor::red);
    if (source == QLatin1String("paid"))
        return frac(0.30, 0.65, 0.40);
    return named(NamedColor::secondary);
}

std::pair<ColorSpec, ColorSpec> unpaidSourceGradient(const QString &source)
{
    if (source == QLatin1String("lead"))
        return {rgb(176, 130, 212), rgb(107, 58, 168)};
    if (source == QLatin1String("deal"))
        return {rgb(244, 198, 74), rgb(212, 160, 24)};
    if (source == QLatin1String("paid"))
        return {frac(0.45, 0.78, 0.55), frac(0.20, 0.55, 0.32)};
    // Unknown sources end here, and so does "payment_failed", which has no pair of its own above.
    return {named(NamedColor::quaternaryLabel), named(NamedColor::tertiaryLabel)};
}

ColorSpec sourceColor(const QString &source)
{
    if (source == QLatin1String("all"))
        return rgb(142, 142, 147);
    // "paid" is answered here first, so it gets the secondary colour instead of the green of
    // unpaidSourceColor; the remaining sources pass through.
    if (source == QLatin1String("paid"))
        return named(NamedColor::secondary);
    return unpaidSourceColor(source);
}

QString unpaidStatusRu(const QString &source, const QString &status)
{
    // Only the comparison uses lower case. A code unknown for its source returns in its original
    // spelling: "expired" is translated for payment_failed but comes back as it is for a deal.
    const QString s = status.toLower();
    if (source == QLatin1String("lead")) {
        if (s == QLatin1String("new")) return QStringLiteral("Новая");
        if (s == QLatin1String("contacted")) return QStringLiteral("Связались");
        if (s == QLatin1String("warm")) return QStringLiteral("Тёплая");
        if (s == QLatin1String("cold")) return QStringLiteral("Холодная");
    } else if (source == QLatin1String("deal")) {
        if (s == QLatin1String("new")) return QStringLiteral("Новая");
        if (s == QLatin1String("in_progress") || s == QLatin1String("negotiating")) return QStringLiteral("В работе");
        if (s == QLatin1String("offered")) return QStringLiteral("Оффер выставлен");
    } else if (source == QLatin1String("payment_failed")) {
        if (s == QLatin1String("failed")) return QStringLiteral("Провалена");
        if (s == QLatin1String("cancelled")) return QStringLiteral("Отменена");
        if (s == QLatin1String("expired")) return QStringLiteral("Ссылка истекла");
        if (s == QLatin1String("declined")) return QStringLiteral("Отклонена");
    }
    return status;
}

std::optional<QString> unpaidReasonRu(const std::optional<QString> &reason)
{
    if (!reason)
        return std::nullopt;
    const QString r = reason->toLower();
    // A missing and an empty reason both give nullopt, so the caller has one case for no reason;
    // an unknown reason returns unchanged below.
    if (r.isEmpty())
        return std::nullopt;
    if (r == QLatin1String("insufficient_funds")) return QStringLiteral("Недостаточно средств");
    if (r == QLatin1String("expired")) return QStringLiteral("Ссылка истекла");
    if (r == QLatin1String("cancelled")) return QStringLiteral("Отменена клиентом");
    if (r == QLatin1String("declined") || r == QLatin1String("do_not_honor")) return QStringLiteral("Банк отклонил");
    if (r == QLatin1String("timeout")) return QStringLiteral("Истекло время");
    return reason;
}

std::optional<QString> prettyPhone(const std::optional<QString> &phone)
{
    if (!phone || phone->isEmpty())
        return std::nullopt;
    QString digits = Lumera::numeralsOf(*phone);
    // The domestic leading 8 becomes 7: digits 80001112233 turn into 70001112233 and print as +7
    // (000) 111-22-33. Other lengths and prefixes return the original text, not the digits.
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('8')))
        digits[0] = QLatin1Char('7');
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('7')))
        return QStringLiteral("+7 (%1) %2-%3-%4").arg(digits.mid(1, 3), digits.mid(4, 3), digits.mid(7, 2), digits.mid(9, 2));
    return *phone;
}

QString robots(const Models::AdminUnpaidItem &item)
{
    QStringList parts;
    if (item.tarvelStatus && !item.tarvelStatus->isEmpty())
        parts << QStringLiteral("Тарвел: ") + *item.tarvelStatus;
    if (item.recoveryStatus && !item.recoveryStatus->isEmpty())
        parts << QStringLiteral("Доводчик: ") + *item.recoveryStatus;
    // The check-in flags share one part, such as "Checkin: вошёл·письмо", while whole parts are
    // set apart by two spaces.
    QStringList checkin;
    if (item.checkinEnteredApp) checkin << QStringLiteral("вошёл");
    if (item.checkinAccessGranted) checkin << QStringLiteral("доступ");
    if (item.checkinEmailSent) checkin << QStringLiteral("письмо");
    if (!checkin.isEmpty())
        parts << QStringLiteral("Checkin: ") + checkin.join(QStringLiteral("·"));
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral("  "));
}

QString ltvText(double ltv)
{
    QString text = Lumera::rub(ltv);
    // The currency sign is cut only when it is there with its no-break space; otherwise the text
    // stays whole.
    const QString suffix = QStringLiteral("\u00A0₽");
    if (text.endsWith(suffix))
        text.chop(suffix.size());
    return QStringLiteral("LTV ") + text;
}

bool wantsEmailHint(const QString &clientName)
{
    // Empty parts are skipped, so "A " counts as one word and gives true, "A B" gives false, and
    // an empty name gives true.
    return clientName.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() < 2;
}

QString unpaidAvatarTooltip(const QString &source)
{
    if (source == QLatin1String("lead")) return QStringLiteral("Карточка зацепки");
    if (source == QLatin1String("deal")) return QStringLiteral("Карточка сделки");
    return QStringLiteral("Карточка провала оплаты");
}

QString chatChannelLabel(const QString &channel)
{
    const QString c = channel.toLower();
    if (c == QLatin1String("telegram")) return QStringLiteral("TG");
    if (c == QLatin1String("whatsapp")) return QStringLiteral("WA");
    if (c == QLatin1String("max")) return QStringLiteral("MAX");
    if (c == QLatin1String("email")) return QStringLiteral("EMAIL");
    if (c == QLatin1String("instagram")) return QStringLiteral("IG");
    return channel.toUpper();
}

SenderLabel chatSender(const Models::AdminChatPreviewMessage &m)
{
    // Incoming messages are settled before author is looked at, so the author codes below name
    // only our side.
    if (!m.out)
        return {QStringLiteral("Клиентка"), named(NamedColor::secondary)};
    const QString kind = m.author.value_or(QString()).toLower();
    // Appends authorSub when present, as in "Тарвел · x"; the labels below that skip this helper
    // leave authorSub out.
    auto withSub = [&](const QString &base) {
        return m.authorSub ? base + QStringLiteral(" · ") + *m.authorSub : base;
    };
    if (kind == QLatin1String("brimo")) return {withSub(QStringLiteral("Бримо")), frac(0.85, 0.62, 0.10)};
    if (kind == QLatin1String("tarvel")) return {withSub(QStringLiteral("Тарвел")), frac(0.45, 0.28, 0.75)};
    if (kind == QLatin1String("nyufa")) return {QStringLiteral("Нюфа"), frac(0.85, 0.25, 0.45)};
    if (kind == QLatin1String("course")) return {withSub(QStringLiteral("Рассылка")), named(NamedColor::brand)};
    if (kind == QLatin1String("operator")) return {QStringLiteral("Оператор"), named(NamedColor::brand)};
    return {QStringLiteral("Мы"), named(NamedColor::brand)};
}

std::optional<QString> deliveryMark(const Models::AdminChatPreviewMessage &m)
{
    // Only outgoing messages carry a mark. An unknown status is shown in lower case.
    if (!m.out || !m.status)
        return std::nullopt;
    const QString s = m.status->toLower();
    if (s == QLatin1String("delivered")) return QStringLiteral("доставлено");
    if (s == QLatin1String("read")) return QStringLiteral("прочитано");
    if (s == QLatin1String("sent")) return QStringLiteral("отправлено");
    if (s == QLatin1String("failed")) return QStringLiteral("не доставлено");
    return s;
}

QString oneLine(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString chatTotalText(int64_t total) { return QStringLiteral("Переписка · ") + QString::number(total); }

QString expandToggleText(bool expanded, int count)
{
    return expanded ? QStringLiteral("Свернуть") : QStringLiteral("Подробнее · ") + QString::number(count);
}

NyufaInfo makeNyufaInfo(const std::optional<Models::AdminUnpaidItem> &robot, const QString &clientName)
{
    NyufaInfo info;
    // A fresh random id on each call, so two infos for the same client are still distinct. Without
    // a robot item the remaining fields keep their defaults.
    info.id = QUuid::createUuid();
    info.clientName = clientName;
    if (robot) {
        info.status = robot->recoveryStatus;
        info.instance = robot->recoveryInstance;
        info.sentAt = robot->recoverySentAt;
        info.failureReason = robot->recoveryFailureReason;
    }
    return info;
}

std::optional<Models::AdminUnpaidItem> robotItemOf(const QList<Models::AdminUnpaidItem> &journey)
{
    std::optional<Models::AdminUnpaidItem> best;
    QDateTime bestTime;
    for (const auto &item : journey) {
        if (!item.recoveryStatus)
            continue;
        const QDateTime t = item.recoverySentAt.value_or(item.createdAt);
        // The !best test takes the first candidate before bestTime holds a time; the strict
        // comparison lets the earlier list item win a tie.
        if (!best || t > bestTime) {
            best = item;
            bestTime = t;
        }
    }
    return best;
}

// Steps come out as failures, then the deal, then the lead. A lead at 10:00, a deal at 10:05 and
// failures at 10:10 and 10:20 give the 10:20 failure, the 10:10 failure, the deal and the lead,
// the first three carrying 10:00 as their start.
UnpaidJourney unpaidJourney(const QList<Models::AdminUnpaidItem> &journey)
{
    UnpaidJourney out;
    out.robotItem = robotItemOf(journey);
    out.clientName = journey.isEmpty() ? QString() : journey.first().clientName;
    std::optional<Models::AdminUnpaidItem> lead, deal;
    QList<Models::AdminUnpaidItem> failures;
    for (const auto &item : journey) {
        // The first lead and the first deal in list order are taken, while failures are all kept.
        if (!lead && item.source == QLatin1String("lead")) lead = item;
        if (!deal && item.source == QLatin1String("deal")) deal = item;
        if (item.source == QLatin1String("payment_failed")) failures.append(item);
    }
    // Sorted oldest first and then walked backwards, so failures with equal times come out in
    // reverse list order.
    std::stable_sort(failures.begin(), failures.end(), [](const auto &a, const auto &b) { return a.createdAt < b.createdAt; });
    const std::optional<QDateTime> since = lead ? std::optional(lead->createdAt) : std::nullopt;
    for (auto it = failures.crbegin(); it != failures.crend(); ++it)
        out.steps.append({*it, since});
    if (deal)
        out.steps.append({*deal, since});
    // The lead is the starting point itself, so it has no time to count from.
    if (lead)
        out.steps.append({*lead, std::nullopt});
    return out;
}

std::optional<QString> elapsedLabel(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    const qint64 seconds = from.msecsTo(to) / 1000; // fraction dropped
    // Short gaps get no label, and neither do negative ones, where the end lies before the start.
    if (seconds < 31)
        return std::nullopt;
    if (seconds < 3600)
        return QStringLiteral("+%1 мин").arg(seconds / 60);
    // 3725 seconds make 1 hour and 125 / 60 = 2 minutes, "+1 ч 2 мин"; 7200 seconds drop the zero
    // minutes and give "+2 ч".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    if (minutes == 0)
        return QStringLiteral("+%1 ч").arg(hours);
    return QStringLiteral("+%1 ч %2 мин").arg(hours).arg(minutes);
}

bool isNewPayment(const Models::AdminPayment &payment, const QDateTime &now)
{
    // The validity test is needed because msecsTo returns 0 for an invalid time, which would pass
    // the comparison below.
    if (!payment.isSuccess() || !payment.createdAt.isValid())
        return false;
    return payment.createdAt.msecsTo(now) < 18000 * 1000LL;
}

bool isReturningClient(const Models::AdminPayment &payment)
{
    // An amount of 5000 with an ltv of 12000 gives true, while equal values give false, since then
    // this payment accounts for the whole ltv.
    return !payment.isNewClient && payment.amount < payment.ltv;
}

QString leadActionTitle(LeadActionKind kind)
{
    return kind == LeadActionKind::task ? QStringLiteral("Задача по зацепке") : QStringLiteral("Заметка по зацепке");
}

QString leadActionPlaceholder(LeadActionKind kind)
{
    return kind == LeadActionKind::task ? QStringLiteral("Что нужно сделать по клиентке")
                                        : QStringLiteral("Заметка / комментарий");
}

QString leadActionSubtitle(const Models::AdminUnpaidItem &item)
{
    return item.clientName + QStringLiteral(" · ") + item.product.value_or(QStringLiteral("—"));
}

QString rawLeadId(const QString &itemId)
{
    QString id = itemId;
    // "lead:42" becomes "42"; an id without the marker stays as it is.
    id.remove(QStringLiteral("lead:"));
    return id;
}

QString trimAll(const QString &text)
{
    // Separator_Space takes in the no-break space as well as the plain one; line and paragraph
    // separators belong to other categories and are listed by hand.
    auto blank = [](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r' || c.category() == QChar::Separator_Space
                                      || c == QChar(0x2028) || c == QChar(0x2029) || c == u'\v' || c == u'\f'; };
    // The range from b up to e shrinks from both ends; a text of blanks only ends with b == e and
    // gives an empty string.
    qsizetype b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.mid(b, e - b);
}

} // namespace Payments

namespace Payments {

// Member pointers let one scan serve both the tarvel and the recovery fields. Unlike robotItemOf
// it also skips a status that is present but empty. The latest send time wins, creation time
// stands in when there is none, and ties keep the earlier list item.
static std::optional<Models::AdminUnpaidItem> latestWith(const QList<Models::AdminUnpaidItem> &items,
                                                         std::optional<QString> Models::AdminUnpaidItem::*status,
                                                         std::optional<QDateTime> Models::AdminUnpaidItem::*sent)
{
    std::optional<Models::AdminUnpaidItem> best;
    QDateTime bestTime;
    for (const auto &item : items) {
        if (!(item.*status) || (item.*status)->isEmpty())
            continue;
        const QDateTime t = (item.*sent).value_or(item.createdAt);
        if (!best || t > bestTime) {
            best = item;
            bestTime = t;
        }
    }
    return best;
}

// Prefers an item that existed when the payment was made. The list isn't sorted here, so the last
// match in list order counts: with items at 9:00, 11:00 and 13:00 and a payment at 12:00, the
// 11:00 one is picked. When all of them are later than the payment, the first one is used.
static std::optional<Models::AdminUnpaidItem> pickFor(const QList<Models::AdminUnpaidItem> &items, const QString &source,
                                                      const QDateTime &paidAt)
{
    std::optional<Models::AdminUnpaidItem> last, first;
    for (const auto &item : items) {
        if (item.source != source)
            continue;
        if (!first)
            first = item;
        if (item.createdAt <= paidAt)
            last = item;
    }
    return last ? last : first;
}

PaymentJourney paymentJourney(const Models::AdminPayment &payment, const QList<Models::AdminUnpaidItem> &items)
{
    PaymentJourney j;
    j.tarvelItem = latestWith(items, &Models::AdminUnpaidItem::tarvelStatus, &Models::AdminUnpaidItem::tarvelSentAt);
    // The first item in list order with a check-in flag is taken; this has to come before
    // tarvelClientEntered, which reads it.
    for (const auto &item : items)
        if (item.checkinAccessGranted || item.checkinEnteredApp || item.checkinEmailSent) {
            j.checkinItem = item;
            break;
        }
    j.tarvelClientEntered = j.checkinItem && j.checkinItem->checkinEnteredApp;
    j.bonusPoints = bonusPointsIn(items).value_or(0);
    j.lead = pickFor(items, QStringLiteral("lead"), payment.createdAt);
    // leadTime has to be set before the failure and deal steps are built, because each of them
    // copies it as its start.
    if (j.lead)
        j.leadTime = j.lead->createdAt;
    QList<Models::AdminUnpaidItem> failures;
    for (const auto &item : items)
        if (item.source == QLatin1String("payment_failed"))
            failures.append(item);
    std::stable_sort(failures.begin(), failures.end(), [](const auto &a, const auto &b) { return a.createdAt < b.createdAt; });
    for (auto it = failures.crbegin(); it != failures.crend(); ++it)
        j.failures.append({*it, j.leadTime});
    if (auto deal = pickFor(items, QStringLiteral("deal"), payment.createdAt))
        j.deal = JourneyStep{*deal, j.leadTime};
    j.nyufaItem = latestWith(items, &Models::AdminUnpaidItem::recoveryStatus, &Models::AdminUnpaidItem::recoverySentAt);
    return j;
}

std::optional<int64_t> bonusPointsIn(const QList<Models::AdminUnpaidItem> &items)
{
    std::optional<int64_t> best;
    // Keeps the largest value, not a sum: 10, 30 and 20 give 30. An empty list gives nullopt,
    // which paymentJourney turns into 0.
    for (const auto &item : items)
        if (!best || item.checkinBonusPoints > *best)
            best = item.checkinBonusPoints;
    return best;
}

std::optional<QString> deviceLabel(const Models::AdminUnpaidItem &item)
{
    const QString name = item.checkinDeviceName.value_or(QString()).toLower();
    // The reported type decides first and the name only refines it, as with "ipad" under "ios". A
    // type not listed here falls through to the name table.
    if (item.checkinDeviceType) {
        const QString &type = *item.checkinDeviceType;
        if (type == QLatin1String("ios"))
            return name.contains(QLatin1String("ipad")) ? QStringLiteral("iPad") : QStringLiteral("iPhone");
        if (type == QLatin1String("android"))
            return name.contains(QLatin1String("tablet")) ? QStringLiteral("планшет Android") : QStringLiteral("Android");
        if (type == QLatin1String("macos"))
            return QStringLiteral("Mac");
    }
    // Order matters: the first hit wins, so a name with both "tablet" and "android" gives
    // "планшет". The Cyrillic label is why the labels are read as UTF-8.
    static const std::pair<const char *, const char *> table[] = {
        {"ipad", "iPad"}, {"iphone", "iPhone"}, {"tablet", "планшет"}, {"android", "Android"},
        {"mac", "Mac"},   {"windows", "PC"},    {"linux", "PC"},
    };
    for (const auto &[needle, label] : table)
        if (name.contains(QLatin1String(needle)))
            return QString::fromUtf8(label);
    // A name that matches no table entry is shown as received, in its original case.
    if (item.checkinDeviceName && !item.checkinDeviceName->isEmpty())
        return *item.checkinDeviceName;
    return std::nullopt;
}

QString loginDetail(const std::optional<Models::AdminUnpaidItem> &item)
{
    const QString fallback = QStringLiteral("клиент залогинился");
    if (!item)
        return fallback;
    QStringList parts;
    if (item->checkinLoginAt)
        parts << QStringLiteral("в ") + item->checkinLoginAt->toLocalTime().toString(QStringLiteral("HH:mm"));
    if (item->checkinLoginMethod) {
        const QString &m = *item->checkinLoginMethod;
        if (m == QLatin1String("password")) parts << QStringLiteral("по паролю");
        else if (m == QLatin1String("magic_link")) parts << QStringLiteral("по ссылке");
        else if (m == QLatin1String("passkey")) parts << QStringLiteral("по passkey");
    }
    if (auto device = deviceLabel(*item))
        parts << *device;
    // Unknown login methods add no part. A login at 14:05 local time by password on an "ios"
    // device without "ipad" in its name gives "зашёл в 14:05 · по паролю · iPhone"; with no parts
    // at all the general phrase is used.
    if (parts.isEmpty())
        return fallback;
    return QStringLiteral("зашёл ") + parts.join(QStringLiteral(" · "));
}

QString nyufaStatusLabel(const std::optional<QString> &status)
{
    // A missing status becomes an empty string and so lands in the last line, together with
    // unknown codes.
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("pending")) return QStringLiteral("в очереди");
    if (s == QLatin1String("sent")) return QStringLiteral("написала");
    if (s == QLatin1String("delivered")) return QStringLiteral("доставлено");
    if (s == QLatin1String("read")) return QStringLiteral("прочитано");
    if (s == QLatin1String("replied")) return QStringLiteral("ответили ✓");
    if (s == QLatin1String("dialog")) return QStringLiteral("диалог идёт");
    if (s == QLatin1String("failed")) return QStringLiteral("не отправлено");
    return QStringLiteral("не писала");
}

ColorSpec nyufaStatusColor(const std::optional<QString> &status)
{
    // "pending" has no colour of its own and shares the secondary one with missing and unknown
    // codes.
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("sent") || s == QLatin1String("delivered")) return {NamedColor::none, QColor(0, 122, 255)};
    if (s == QLatin1String("read")) return frac(0.3, 0.65, 0.4);
    if (s == QLatin1String("replied") || s == QLatin1String("dialog")) return frac(0.18, 0.55, 0.32);
    if (s == QLatin1String("failed")) return named(NamedColor::red);
    return named(NamedColor::secondary);
}

QString nyufaStatusHuman(const std::optional<QString> &status)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("pending")) return QStringLiteral("в очереди на отправку");
    if (s == QLatin1String("sent")) return QStringLiteral("написала");
    if (s == QLatin1String("delivered")) return QStringLiteral("доставлено");
    if (s == QLatin1String("read")) return QStringLiteral("прочитано клиентом");
    if (s == QLatin1String("replied")) return QStringLiteral("клиент ответил ✓");
    if (s == QLatin1String("dialog")) return QStringLiteral("диалог идёт");
    if (s == QLatin1String("failed")) return QStringLiteral("не отправлено (сбой)");
    return QStringLiteral("ещё не писала");
}

// Returns a text for every status, even for one already sent, so nyufaExplainsWhyNot has to tell
// whether the text fits.
QString nyufaWhyNot(const std::optional<QString> &status)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("pending"))
        return QStringLiteral("Стоит в очереди — Нюфа напишет по расписанию (тихие часы, лимиты на номер).");
    if (s == QLatin1String("failed"))
        return QStringLiteral("Была попытка, но отправка не прошла — см. причину сбоя ниже.");
    return QStringLiteral("Ещё не наступил момент запуска (недавняя зацепка) или клиент вне правил доводчика.");
}

bool nyufaExplainsWhyNot(const std::optional<QString> &status)
{
    const QString s = status.value_or(QString()).toLower();
    return s.isEmpty() || s == QLatin1String("pending") || s == QLatin1String("failed");
}

QString shortDateTime(const QDateTime &moment)
{
    return Lumera::russianDate(moment, QStringLiteral("d MMM, HH:mm"));
}

} // namespace Payments
