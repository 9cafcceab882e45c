/*
 * Turns client data into what a detail pane shows and checks the result against exact strings:
 * event filters and headings, channel names and symbols, name lines, an advice view read from
 * JSON, and a button caption. The tests share no state, so their order does not matter. Events,
 * clients and channels are built in memory, while advice starts as a JSON literal that passes
 * through a small parsing helper before it reaches readAdvice. Russian captions are compared
 * letter for letter, so rewording one in the code means changing it here too.
 */
#include "localai/DetailLogic.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace LocalAI;
using Models::ClientEventKind;

namespace {
// Text that does not parse gives an empty object rather than an error, so a typo in a literal
// shows up as absent fields in the view.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

TEST(DetailLogic, FiltersKeepTheirKinds)
{
    // The position in this list becomes the event id, so the expected strings below depend on the
    // order: inserting a kind in the middle shifts the ids after it.
    const QList<ClientEventKind> kinds = {ClientEventKind::paymentSuccess, ClientEventKind::paymentFailed,
                                          ClientEventKind::paymentPending, ClientEventKind::dealCreated,
                                          ClientEventKind::leadCreated,    ClientEventKind::messageIn,
                                          ClientEventKind::messageOut,     ClientEventKind::activity,
                                          ClientEventKind::unknown};
    QList<Models::ClientEvent> events;
    for (int i = 0; i < kinds.size(); ++i) {
        Models::ClientEvent e;
        e.id = QString::number(i);
        e.kind = kinds[i];
        events << e;
    }
    // Joining the ids in the order returned checks membership and order with one comparison.
    const auto ids = [&](Filter f) {
        QStringList out;
        for (const auto &e : filteredEvents(events, f))
            out << e.id;
        return out.join(',');
    };
    EXPECT_EQ(ids(Filter::all), QStringLiteral("0,1,2,3,4,5,6,7,8"));
    EXPECT_EQ(ids(Filter::chat), QStringLiteral("5,6"));
    EXPECT_EQ(ids(Filter::paid), QStringLiteral("0"));
    // Failed, pending, a new deal and a new lead count as unpaid. Activity (7) and unknown (8)
    // match none of the narrower filters and appear only under Filter::all.
    EXPECT_EQ(ids(Filter::unpaid), QStringLiteral("1,2,3,4"));
    EXPECT_TRUE(filteredEvents({}, Filter::chat).isEmpty());

    EXPECT_EQ(timelineHeading(Filter::all), QStringLiteral("АКТИВНОСТЬ"));
    EXPECT_EQ(timelineHeading(Filter::chat), QStringLiteral("ПЕРЕПИСКА"));
    EXPECT_EQ(timelineHeading(Filter::unpaid), QStringLiteral("НЕ ОПЛАЧЕНО"));
    EXPECT_EQ(filterTitle(Filter::paid), QStringLiteral("Оплаты"));
}

TEST(DetailLogic, ChannelLabelsAndSymbols)
{
    // A key without a label of its own, such as vk, comes back unchanged instead of empty.
    const QList<std::pair<QString, QString>> labels = {{"whatsapp", "WhatsApp"}, {"telegram", "Telegram"}, {"max", "MAX"},
                                                       {"email", "Почта"},       {"WhatsApp", "WhatsApp"}, {"vk", "vk"}};
    for (const auto &[key, label] : labels)
        EXPECT_EQ(channelLabel(key), label) << key.toStdString();
    EXPECT_EQ(channelSymbol("w1"), QStringLiteral("bubble.left.fill"));
    EXPECT_EQ(channelSymbol("t1"), QStringLiteral("paperplane.fill"));
    // Letter case matters for the symbol: t1 gives the paper plane, while T1 falls to the
    // envelope, as an empty string does.
    EXPECT_EQ(channelSymbol("T1"), QStringLiteral("envelope.fill"));
    EXPECT_EQ(channelSymbol(""), QStringLiteral("envelope.fill"));
    Api::ClientChannel c{"w2", "w2", "", std::nullopt, false};
    EXPECT_EQ(channelTitle(c), QStringLiteral("w2"));
    c.label = QStringLiteral("Рабочий WA");
    EXPECT_EQ(channelTitle(c), QStringLiteral("Рабочий WA"));
}

TEST(DetailLogic, NameAsideAndNick)
{
    Models::AdminClient withLast;
    withLast.firstName = QStringLiteral("Анна");
    withLast.lastName = QStringLiteral("Смирнова");
    withLast.unick = QStringLiteral("anna_s");
    // The nick is shown in one place only. With a last name it gets its own line and there is no
    // aside; without one, below, it becomes the aside and the line disappears.
    EXPECT_FALSE(nameAside(withLast));
    EXPECT_EQ(nickLine(withLast).value_or(""), QStringLiteral("Юник: anna_s"));

    Models::AdminClient noLast;
    noLast.firstName = QStringLiteral("Анна");
    noLast.unick = QStringLiteral("anna_s");
    noLast.email = QStringLiteral("maria.petrova@mail.ru");
    EXPECT_EQ(nameAside(noLast).value_or(""), QStringLiteral("anna_s"));
    EXPECT_FALSE(nickLine(noLast));
    noLast.unick.reset();
    EXPECT_TRUE(nameAside(noLast).has_value()); // guessed from the e-mail
    // With no last name, nick or e-mail there is nothing left to derive an aside from, so the
    // result is unset rather than an empty string.
    noLast.email.reset();
    EXPECT_FALSE(nameAside(noLast));
}

TEST(DetailLogic, AdviceShapes)
{
    // Only "ok": nothing to show.
    AdviceView bare = readAdvice(object(R"({"ok":true})"));
    EXPECT_TRUE(bare.summary.isEmpty());
    EXPECT_TRUE(bare.opportunities.isEmpty());
    EXPECT_FALSE(bare.product);
    EXPECT_FALSE(bare.message);
    EXPECT_TRUE(bare.warnings.isEmpty());
    EXPECT_FALSE(bare.modelLine);

    // "product":{} → no product to offer, no reason.
    AdviceView empty = readAdvice(object(R"({"ok":true,"product":{}})"));
    ASSERT_TRUE(empty.product);
    EXPECT_EQ(empty.product->title, QStringLiteral("Продукт сейчас не предлагать"));
    EXPECT_TRUE(empty.product->reason.isEmpty());

    AdviceView full = readAdvice(object(R"({"ok":true,"summary":"Итог","dossier":{"opportunities":[{"title":"Первое"},{}]},
        "product":{"title":"Курс","reason":"Потому что"},"message":{"text":"Привет","channel":"max"},
        "warnings":["Осторожно"],"model":"m1"})"));
    EXPECT_EQ(full.summary, QStringLiteral("Итог"));
    // Each opportunity becomes one dashed line. The second entry has no title but is kept as a
    // bare dash, so the number of lines matches the number of entries.
    EXPECT_EQ(full.opportunities, (QStringList{"— Первое", "— "}));
    EXPECT_EQ(full.product->title, QStringLiteral("Курс"));
    EXPECT_EQ(full.product->reason, QStringLiteral("Потому что"));
    EXPECT_EQ(full.message->text, QStringLiteral("Привет"));
    // The channel key is shown through its label, so max in the JSON becomes MAX here.
    EXPECT_EQ(full.message->channelLabel.value_or(""), QStringLiteral("MAX"));
    EXPECT_EQ(full.warnings, QStringList{"— Осторожно"});
    EXPECT_EQ(full.modelLine.value_or(""), QStringLiteral("Модель: m1 · на этом компьютере"));

    // A message without a text string is not shown, even with a channel; an empty text is.
    EXPECT_FALSE(readAdvice(object(R"({"message":{"channel":"email"}})")).message);
    AdviceView blank = readAdvice(object(R"({"message":{"text":""}})"));
    ASSERT_TRUE(blank.message);
    EXPECT_FALSE(blank.message->channelLabel);
    // Values of the wrong type count as absent; empty lists hide.
    AdviceView wrong = readAdvice(object(R"({"summary":5,"product":"x","warnings":[],"dossier":{"opportunities":[]},"model":1})"));
    EXPECT_TRUE(wrong.summary.isEmpty());
    EXPECT_FALSE(wrong.product);
    EXPECT_TRUE(wrong.warnings.isEmpty());
    EXPECT_TRUE(wrong.opportunities.isEmpty());
    EXPECT_FALSE(wrong.modelLine);
}

TEST(DetailLogic, RunButtonText)
{
    // The first flag outranks the second: with both set, the busy caption wins. The second only
    // chooses between the captions for a repeated and a first run.
    EXPECT_EQ(runButtonText(true, true), QStringLiteral("Думаю…"));
    EXPECT_EQ(runButtonText(false, true), QStringLiteral("Пересобрать"));
    EXPECT_EQ(runButtonText(false, false), QStringLiteral("Разобрать на компе"));
}
