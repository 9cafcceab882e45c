/*
 * Turns client records, events and the advice JSON into the texts and lists to be shown. The
 * functions keep no state between calls, so they can be called in any order. Filtering goes event
 * by event through filterKeeps(), and the heading is derived from the same filter's title.
 * readAdvice() checks the type of each value before using it and leaves out what does not fit.
 */
#include "localai/DetailLogic.h"

#include "base/TextHints.h"

#include <QJsonArray>

namespace LocalAI {

using Models::ClientEventKind;

QString filterTitle(Filter filter)
{
    switch (filter) {
    case Filter::all: return QStringLiteral("Всё");
    case Filter::chat: return QStringLiteral("Переписка");
    case Filter::paid: return QStringLiteral("Оплаты");
    case Filter::unpaid: return QStringLiteral("Не оплачено");
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new filter lacks a title.
    return QString();
}

// The three narrower filters do not overlap: messageIn passes chat alone, paymentFailed unpaid
// alone. A kind that none of them names appears only under "Всё".
bool filterKeeps(Filter filter, ClientEventKind kind)
{
    switch (filter) {
    case Filter::all: return true;
    case Filter::chat: return kind == ClientEventKind::messageIn || kind == ClientEventKind::messageOut;
    case Filter::paid: return kind == ClientEventKind::paymentSuccess;
    // The event's kind alone decides; other events of the same client are not consulted.
    case Filter::unpaid:
        return kind == ClientEventKind::paymentFailed || kind == ClientEventKind::paymentPending
            || kind == ClientEventKind::dealCreated || kind == ClientEventKind::leadCreated;
    }
    return false;
}

// Keeps the incoming order, so any sorting must be done by the caller.
QList<Models::ClientEvent> filteredEvents(const QList<Models::ClientEvent> &events, Filter filter)
{
    QList<Models::ClientEvent> kept;
    for (const Models::ClientEvent &e : events)
        if (filterKeeps(filter, e.kind))
            kept << e;
    return kept;
}

QString timelineHeading(Filter filter)
{
    return filter == Filter::all ? QStringLiteral("АКТИВНОСТЬ") : filterTitle(filter).toUpper();
}

QString channelLabel(const QString &key)
{
    if (key == QLatin1String("whatsapp"))
        return QStringLiteral("WhatsApp");
    if (key == QLatin1String("telegram"))
        return QStringLiteral("Telegram");
    if (key == QLatin1String("max"))
        return QStringLiteral("MAX");
    if (key == QLatin1String("email"))
        return QStringLiteral("Почта");
    // An unknown key is returned unchanged, so readAdvice() still has something to show for a new
    // channel.
    return key;
}

QString channelTitle(const Api::ClientChannel &channel)
{
    return channel.label.isEmpty() ? channel.instance : channel.label;
}

// Only the first letter counts, and in lower case: "whatsapp" gives the bubble, "telegram" the
// plane, and "max" or an empty string the envelope.
QString channelSymbol(const QString &instance)
{
    if (instance.startsWith(QLatin1Char('w')))
        return QStringLiteral("bubble.left.fill");
    if (instance.startsWith(QLatin1Char('t')))
        return QStringLiteral("paperplane.fill");
    return QStringLiteral("envelope.fill");
}

namespace {
// An absent and an empty last name count the same. nameAside() and nickLine() both rely on this
// test, so the nickname appears in one place at most: beside the name without a last name, on its
// own line with one.
bool hasLastName(const Models::AdminClient &client)
{
    return client.lastName && !client.lastName->isEmpty();
}
} // namespace

std::optional<QString> nameAside(const Models::AdminClient &client)
{
    if (hasLastName(client))
        return std::nullopt;
    if (client.unick)
        return client.unick;
    return Lumera::emailNameHint(client.email);
}

std::optional<QString> nickLine(const Models::AdminClient &client)
{
    if (!hasLastName(client) || !client.unick)
        return std::nullopt;
    return QStringLiteral("Юник: ") + *client.unick;
}

// Each part is read independently, so a wrong type in one does not lose the others. A missing key
// yields an undefined value, which fails the type tests too.
AdviceView readAdvice(const QJsonObject &advice)
{
    AdviceView view;
    if (advice.value("summary").isString())
        view.summary = advice.value("summary").toString();

    const QJsonValue dossier = advice.value("dossier");
    if (dossier.isObject() && dossier.toObject().value("opportunities").isArray())
        for (const QJsonValue &item : dossier.toObject().value("opportunities").toArray())
            if (item.isObject()) {
                // An entry that is an object but has no text title still adds a line, holding just
                // the dash; entries of other types are skipped.
                const QJsonValue title = item.toObject().value("title");
                view.opportunities << QStringLiteral("— ") + (title.isString() ? title.toString() : QString());
            }

    const QJsonValue product = advice.value("product");
    // An empty object still counts as a product and gets the fallback title, while null or a
    // missing key leaves the product unset.
    if (product.isObject()) {
        const QJsonObject p = product.toObject();
        AdviceView::Product shown;
        shown.title = p.value("title").isString() ? p.value("title").toString()
                                                   : QStringLiteral("Продукт сейчас не предлагать");
        if (p.value("reason").isString())
            shown.reason = p.value("reason").toString();
        view.product = shown;
    }

    const QJsonValue message = advice.value("message");
    // The text is what makes a message: a channel without it is dropped, and a text without a
    // channel is kept with no label.
    if (message.isObject() && message.toObject().value("text").isString()) {
        const QJsonObject m = message.toObject();
        AdviceView::Message shown;
        shown.text = m.value("text").toString();
        if (m.value("channel").isString())
            shown.channelLabel = channelLabel(m.value("channel").toString());
        view.message = shown;
    }

    if (advice.value("warnings").isArray())
        for (const QJsonValue &w : advice.value("warnings").toArray())
            if (w.isString())
                view.warnings << QStringLiteral("— ") + w.toString();

    if (advice.value("model").isString())
        view.modelLine = QStringLiteral("Модель: ") + advice.value("model").toString() + QStringLiteral(" · на этом компьютере");
    return view;
}

QString runButtonText(bool running, bool hasAdvice)
{
    // Running wins over existing advice, so a rebuild also reads "Думаю…".
    if (running)
        return QStringLiteral("Думаю…");
    return hasAdvice ? QStringLiteral("Пересобрать") : QStringLiteral("Разобрать на компе");
}

} // namespace LocalAI
