/*
 * Collects a client's card, messages and payments and turns them into plain text for the prompt.
 * build awaits the three loads in turn and carries on past a failed one, assemble merges whatever
 * arrived without loading anything itself, and render prints the result as blocks. Card data comes
 * first; the AdminClient record fills in only a missing name or phone. An empty list can mean
 * either that there is nothing or that its load failed, so callers must look at `failures` before
 * relying on the content.
 */
#include "insights/AIReviewDossier.h"

#include "api/ClientCard.h"
#include "base/Launch.h"
#include "base/Numbers.h"
#include "insights/AIReviewRecords.h"

#include <QHash>
#include <QJsonArray>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace Insights {

namespace {

// Cuts the fraction instead of rounding: 1999.9 gives "1999" and -0.5 gives "0". A whole part
// outside the 64-bit range also gives "0", because casting it would be undefined.
QString wholeNumber(double value)
{
    if (!Lumera::isWholeInt64(std::trunc(value)))
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

// Tells in advance whether wholeNumber can print the value itself rather than its "0" fallback.
// isfinite comes first, so infinity and NaN never reach the range test.
bool fitsInt64(double value)
{
    return std::isfinite(value) && Lumera::isWholeInt64(std::trunc(value));
}

QString dateOrDash(const std::optional<QDateTime> &date, bool withTime)
{
    if (!date)
        return QStringLiteral("—");
    return withTime ? reviewDateTime(*date) : reviewDateOnly(*date);
}

// Reads one raw log entry leniently: a field that is missing or of another type leaves an empty
// value, so an odd entry still becomes a message instead of failing the whole log.
AIReviewDossierMessage readMessage(const QJsonObject &o)
{
    AIReviewDossierMessage m;
    const QJsonValue created = o.value(QLatin1String("createdAt"));
    if (created.isString())
        m.date = Api::parseISO(created.toString());
    const QJsonValue direction = o.value(QLatin1String("direction"));
    // The match is exact and case-sensitive; any other value, or none, leaves the message
    // incoming, and render then attributes it to the client.
    m.outgoing = direction.isString()
        && (direction.toString() == QLatin1String("outbound") || direction.toString() == QLatin1String("out"));
    const QJsonValue channel = o.value(QLatin1String("channel"));
    m.channel = channel.isString() ? channel.toString() : QString();
    const QJsonValue content = o.value(QLatin1String("content"));
    m.text = content.isString() ? content.toString().trimmed() : QString();
    const QJsonValue attachments = o.value(QLatin1String("attachments"));
    if (attachments.isArray()) {
        const QJsonArray list = attachments.toArray();
        // A single element that is not an object discards the whole list: two objects and a string
        // give no files. An empty array passes the test and adds nothing.
        const bool allObjects = std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isObject(); });
        if (allObjects) {
            for (const QJsonValue &v : list) {
                const QJsonObject a = v.toObject();
                const QJsonValue fileName = a.value(QLatin1String("fileName"));
                if (fileName.isString() && !fileName.toString().isEmpty()) {
                    m.files << fileName.toString();
                    continue;
                }
                const QJsonValue url = a.value(QLatin1String("url"));
                if (url.isString()) {
                    // Without a file name the last path segment of the address stands in:
                    // "/files/photo.jpg?size=2" gives "photo.jpg". A path that ends in a slash has
                    // no such segment and adds nothing.
                    const QUrl u(url.toString());
                    const QString last = u.isValid() ? u.fileName() : QString();
                    if (!last.isEmpty())
                        m.files << last;
                }
            }
        }
    }
    return m;
}

} // namespace

QString AIReviewDossier::channelName(const QString &channel)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("whatsapp"), QStringLiteral("WhatsApp")},
        {QStringLiteral("telegram"), QStringLiteral("Telegram")},
        {QStringLiteral("max"), QStringLiteral("MAX")},
        {QStringLiteral("email"), QStringLiteral("почта")},
        {QStringLiteral("livechat"), QStringLiteral("чат сайта")},
        {QStringLiteral("app"), QStringLiteral("чат сайта")},
        {QStringLiteral("instagram"), QStringLiteral("Instagram")},
    };
    // The lookup ignores case, but an unknown channel comes back exactly as written: "WHATSAPP"
    // finds its entry, while "SMS" stays "SMS".
    return names.value(channel.toLower(), channel);
}

// The arguments are taken by value because the coroutine still needs them after its awaits, when
// the caller's own may be gone. Each load has its own try block, so one failure does not skip the
// loads after it.
QCoro::Task<AIReviewDossier> AIReviewDossier::build(Models::AdminClient client, QString token,
                                                    std::function<void(QString)> onStage)
{
    QList<LoadFailure> failures;
    std::optional<Api::ClientBundle> bundle;
    QList<QJsonObject> log;
    QList<Api::ClientPagePayment> payments;

    if (onStage)
        onStage(kStageCard);
    try {
        bundle = co_await Api::clientBundle(client.id, token);
    } catch (const std::exception &e) {
        failures.append({QStringLiteral("карточку клиентки"), Lumera::failureText(e)});
    }
    if (onStage)
        onStage(kStageMessages);
    try {
        log = co_await Api::externalMessages(client.id, kMessageLimit, token);
    } catch (const std::exception &e) {
        failures.append({QStringLiteral("переписку"), Lumera::failureText(e)});
    }
    if (onStage)
        onStage(kStagePayments);
    try {
        payments = co_await Api::clientPayments(client.id, token);
    } catch (const std::exception &e) {
        failures.append({QStringLiteral("оплаты"), Lumera::failureText(e)});
    }
    // assemble starts from a fresh dossier and knows nothing of failed loads, so the list is
    // attached afterwards.
    AIReviewDossier dossier = assemble(client, bundle, log, payments);
    dossier.failures = failures;
    co_return dossier;
}

AIReviewDossier AIReviewDossier::assemble(const Models::AdminClient &client,
                                          const std::optional<Api::ClientBundle> &bundle, const QList<QJsonObject> &log,
                                          const QList<Api::ClientPagePayment> &payments)
{
    AIReviewDossier d;
    d.clientId = client.id;
    QStringList nameParts;
    if (bundle) {
        if (bundle->firstName && !bundle->firstName->isEmpty())
            nameParts << *bundle->firstName;
        if (bundle->lastName && !bundle->lastName->isEmpty())
            nameParts << *bundle->lastName;
    }
    d.name = nameParts.join(QLatin1Char(' '));
    // Covers both a card that did not load and one with neither name filled in. A single part is
    // used alone, and the join adds no stray space to it.
    if (d.name.isEmpty())
        d.name = client.displayName();

    for (const QJsonObject &o : log)
        d.messages << readMessage(o);
    // Oldest first, with undated messages ahead of the dated ones: times 3, none, 1 become none,
    // 1, 3. render keeps the end of the list, so undated messages are the first to be cut. The
    // order of the two tests matters: a pair without dates must compare false both ways to be a
    // valid sort order. Being stable, the sort keeps the log order for equal times.
    std::stable_sort(d.messages.begin(), d.messages.end(),
                     [](const AIReviewDossierMessage &a, const AIReviewDossierMessage &b) {
                         if (!b.date)
                             return false;
                         if (!a.date)
                             return true;
                         return *a.date < *b.date;
                     });

    if (bundle && bundle->email && !bundle->email->isEmpty())
        d.profileLines << QStringLiteral("почта: ") + *bundle->email;
    // The two sources are not mixed: the record's phone is used only when the card is absent or
    // lists no numbers.
    QStringList phones = bundle ? bundle->phones : QStringList();
    if (phones.isEmpty() && client.phone)
        phones << *client.phone;
    if (!phones.isEmpty())
        d.profileLines << QStringLiteral("телефоны: ") + phones.join(QStringLiteral(", "));
    if (bundle) {
        if (bundle->createdAt)
            d.profileLines << QStringLiteral("в базе с ") + reviewDateOnly(*bundle->createdAt);
        if (bundle->customerStatus && !bundle->customerStatus->isEmpty())
            d.profileLines << QStringLiteral("статус: ") + *bundle->customerStatus;
        // A zero total gets no line, and the range test keeps wholeNumber's "0" fallback from
        // passing for a real sum.
        if (bundle->ltv > 0 && fitsInt64(bundle->ltv))
            d.profileLines << QStringLiteral("всего оплачено: ") + wholeNumber(bundle->ltv) + QStringLiteral(" ₽");
        if (!bundle->deals.isEmpty()) {
            QStringList deals;
            // Only the first eight deals are listed, in the order the card gives them: of 11, the
            // last 3 are left out.
            for (const auto &deal : bundle->deals.mid(0, 8)) {
                QString line = deal.product.value_or(QStringLiteral("—")) + QStringLiteral(" · ") + deal.status;
                if (deal.createdAt)
                    line += QStringLiteral(" от ") + reviewDateOnly(*deal.createdAt);
                deals << line;
            }
            d.profileLines << QStringLiteral("сделки: ") + deals.join(QStringLiteral("; "));
        }
        for (const auto &e : bundle->enrollments) {
            QString line = e.courseTitle;
            if (e.streamName)
                line += QStringLiteral(" · поток ") + *e.streamName;
            line += QStringLiteral(" · ") + QString::number(e.completedLessons) + QLatin1Char('/')
                + QString::number(e.totalLessons) + QStringLiteral(" уроков");
            d.courses << line;
        }
        for (const auto &c : bundle->comments)
            d.comments << Comment{c.createdAt, c.authorName, c.text};
        d.tags = bundle->tags;
    }
    for (const auto &p : payments)
        d.payments << Payment{p.createdAt, p.status, p.amount, p.description};
    return d;
}

// Blocks after the first begin with a line break and are joined by another, which puts a blank
// line between them. Empty lists other than the messages get no block. maxMessages limits the
// messages alone; payments and comments have their own limit of 40, counted from the start of each
// list.
QString AIReviewDossier::render(int maxMessages) const
{
    QStringList blocks;
    blocks << QStringLiteral("КЛИЕНТКА: ") + name;
    auto bulleted = [](const QStringList &lines) {
        QStringList out;
        for (const QString &l : lines)
            out << QStringLiteral("• ") + l;
        return out.join(QLatin1Char('\n'));
    };
    if (!profileLines.isEmpty())
        blocks << QStringLiteral("\nКАРТОЧКА:\n") + bulleted(profileLines);
    if (!tags.isEmpty())
        blocks << QStringLiteral("\nМЕТКИ: ") + tags.join(QStringLiteral(", "));
    if (!courses.isEmpty())
        blocks << QStringLiteral("\nОБУЧЕНИЕ:\n") + bulleted(courses);
    if (!payments.isEmpty()) {
        QStringList lines;
        for (const Payment &p : payments.mid(0, 40)) {
            QString line = QStringLiteral("• ") + dateOrDash(p.date, false) + QStringLiteral(": ") + wholeNumber(p.amount)
                + QStringLiteral(" ₽, ") + p.status;
            if (p.description)
                line += QStringLiteral(" · ") + *p.description;
            lines << line;
        }
        blocks << QStringLiteral("\nОПЛАТЫ:\n") + lines.join(QLatin1Char('\n'));
    }
    if (!comments.isEmpty()) {
        QStringList lines;
        for (const Comment &c : comments.mid(0, 40))
            lines << QStringLiteral("• ") + dateOrDash(c.date, false) + QLatin1Char(' ')
                    + (c.author.isEmpty() ? QString() : c.author + QStringLiteral(": ")) + c.text;
        blocks << QStringLiteral("\nКОММЕНТАРИИ КУРАТОРА:\n") + lines.join(QLatin1Char('\n'));
    }
    if (!messages.isEmpty()) {
        // A negative limit counts as zero, and the count never exceeds the messages held, so the
        // start position below cannot go negative. With 500 held and a limit of 400, mid(100)
        // keeps the latest 400, and the heading states 400, the number printed rather than the
        // number held.
        const int count = std::min<qsizetype>(std::max(0, maxMessages), messages.size());
        QStringList lines;
        for (const auto &m : messages.mid(messages.size() - count)) {
            QString line = QLatin1Char('[') + dateOrDash(m.date, true) + QStringLiteral("] ")
                + (m.outgoing ? QStringLiteral("куратор") : QStringLiteral("клиентка")) + QStringLiteral(" (")
                + channelName(m.channel) + QStringLiteral("): ")
                + (m.text.isEmpty() ? QStringLiteral("(без текста)") : m.text);
            if (!m.files.isEmpty())
                line += QStringLiteral(" [вложения: ") + m.files.join(QStringLiteral(", ")) + QLatin1Char(']');
            lines << line;
        }
        blocks << QStringLiteral("\nПЕРЕПИСКА (") + QString::number(count)
                + QStringLiteral(" сообщений, от старых к новым):\n") + lines.join(QLatin1Char('\n'));
    } else {
        blocks << QStringLiteral("\nПЕРЕПИСКА: нет сообщений в едином журнале (возможно, канал не подключён).");
    }
    return blocks.join(QLatin1Char('\n'));
}

QString AIReviewDossier::failureText() const
{
    // Lines follow the order of the loads in build: card, messages, payments. The card model shows
    // this text as its error.
    QStringList lines;
    for (const LoadFailure &f : failures)
        lines << QStringLiteral("Не удалось загрузить ") + f.what + QStringLiteral(": ") + f.error;
    return lines.join(QLatin1Char('\n'));
}

} // namespace Insights
