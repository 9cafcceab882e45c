/*
 * Checks chat threads: the text forms of the channel enum, the chip key, title and colour derived
 * from a thread, and strict reading from JSON. The derived values build on one another: chipKey()
 * picks a key from the server's chip or from channel and label, the colour is looked up by that
 * key, and the title falls back to it. The thread helper supplies records for the derived texts,
 * while minimalThreadJson supplies an object without optional fields from which the failure rows
 * are made.
 */
#include "RecordsTestSupport.h"

#include "records/ChatThread.h"

#include <QSet>

using namespace RecordsTest;
using Models::AdminChatChannel;
using Models::AdminChatThread;
namespace Palette = Models::AdminChatChipPalette;

namespace {

// Returns an optional that already holds the text, so in the tables t("") means present but empty
// and std::nullopt means absent.
std::optional<QString> t(const char *s)
{
    return QString::fromUtf8(s);
}

AdminChatThread thread(AdminChatChannel channel, std::optional<QString> label = std::nullopt,
                       std::optional<QString> chip = std::nullopt, std::optional<QString> chipLabel = std::nullopt)
{
    return AdminChatThread{
        .id = "ext:wa:79000000000",
        .channel = channel,
        .clientName = "Анна",
        .lastSnippet = "Добрый день",
        .unread = 2,
        .lastAt = utc("2024-05-01T10:20:30Z"),
        .agingHours = 5,
        .lastInstanceLabel = label,
        .tags = std::nullopt,
        .clientId = std::nullopt,
        .messengerName = std::nullopt,
        .avatarUrl = std::nullopt,
        .chip = chip,
        .chipLabel = chipLabel,
    };
}

QJsonObject minimalThreadJson()
{
    return parse(R"({"id":"t1","channel":"tg","clientName":"Анна","lastSnippet":"…","unread":0,
                     "lastAt":"2024-05-01T10:20:30Z","agingHours":0})");
}

} // namespace

TEST(AdminChatChannel, RawValuesLabelsAndExactConversion)
{
    struct Case { AdminChatChannel channel; const char *raw; const char *label; };
    const Case cases[] = {
        {AdminChatChannel::all, "all", "Все"},          {AdminChatChannel::wa, "wa", "WA"},
        {AdminChatChannel::tg, "tg", "TG"},             {AdminChatChannel::email, "email", "Email"},
        {AdminChatChannel::app, "app", "Чат на сайте"}, {AdminChatChannel::instagram, "instagram", "IG"},
        {AdminChatChannel::max, "max", "MAX"},
    };
    // The sizes must match before the loop indexes both arrays. A channel added to allChatChannels
    // without a row here stops the test at this point.
    ASSERT_EQ(Models::allChatChannels.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Models::allChatChannels[i], c.channel); // declared order
        EXPECT_EQ(Models::rawValue(c.channel), QString::fromUtf8(c.raw));
        EXPECT_EQ(Models::label(c.channel), QString::fromUtf8(c.label));
        EXPECT_EQ(Models::fromRaw<AdminChatChannel>(QString::fromUtf8(c.raw)), c.channel);
    }
    // Conversion neither trims, folds case nor accepts a display label, so " wa", "WA" and "Все"
    // yield no channel.
    for (const char *text : {"WA", "whatsapp", "telegram", "Все", " wa", "wa ", "", "sms"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Models::fromRaw<AdminChatChannel>(QString::fromUtf8(text)), std::nullopt);
    }
}

TEST(AdminChatThread, ChipKeyFromServerChipOrChannelAndLabel)
{
    struct Case { AdminChatChannel channel; std::optional<QString> label, chip; const char *key; };
    // The label is searched without regard to case, and the words that count depend on the
    // channel. "личный" selects the second key for both wa and tg, while "edge" and "+7 995" do so
    // for wa but not for tg. The space is part of the match, so "+7995123" stays w1. The email and
    // app rows keep their one key despite a label.
    const Case cases[] = {
        {AdminChatChannel::wa, std::nullopt, std::nullopt, "w1"},
        {AdminChatChannel::wa, t("Основной"), std::nullopt, "w1"},
        {AdminChatChannel::wa, t("ЛИЧНЫЙ номер"), std::nullopt, "w2"},
        {AdminChatChannel::wa, t("EDGE"), std::nullopt, "w2"},
        {AdminChatChannel::wa, t("Номер +7 995 123"), std::nullopt, "w2"},
        {AdminChatChannel::wa, t("+7995123"), std::nullopt, "w1"},
        {AdminChatChannel::tg, std::nullopt, std::nullopt, "t1"},
        {AdminChatChannel::tg, t("Личный"), std::nullopt, "t2"},
        {AdminChatChannel::tg, t("edge"), std::nullopt, "t1"},
        {AdminChatChannel::tg, t("+7 995"), std::nullopt, "t1"},
        {AdminChatChannel::email, t("личный"), std::nullopt, "e1"},
        {AdminChatChannel::app, t("edge"), std::nullopt, "live"},
        {AdminChatChannel::instagram, std::nullopt, std::nullopt, "ig"},
        {AdminChatChannel::max, std::nullopt, std::nullopt, "m1"},
        {AdminChatChannel::all, std::nullopt, std::nullopt, "all"},
        // The server's chip wins unless empty; nothing is trimmed.
        {AdminChatChannel::wa, t("личный"), t("ms"), "ms"},
        {AdminChatChannel::wa, t("личный"), t(""), "w2"},
        {AdminChatChannel::tg, std::nullopt, t(" "), " "},
    };
    for (const auto &c : cases) {
        const AdminChatThread th = thread(c.channel, c.label, c.chip);
        SCOPED_TRACE(std::string(c.key) + " / " + c.label.value_or("-").toStdString());
        EXPECT_EQ(th.chipKey(), QString::fromUtf8(c.key));
        // The colour must follow the resolved key, not the raw chip field, which may be absent or
        // empty.
        EXPECT_EQ(th.chipColorHex(), Palette::hex(th.chipKey()));
    }
    // A chip of one space is kept as a key, and since the palette has no entry for it, the default
    // colour applies.
    EXPECT_EQ(thread(AdminChatChannel::tg, std::nullopt, t(" ")).chipColorHex(), "#B80BA8");
}

TEST(AdminChatThread, ChipTitlePrefersANonBlankLabelAsStored)
{
    struct Case { std::optional<QString> chipLabel; const char *want; };
    // The thread's key is w2 because of its "edge" label. A chip label that is blank after
    // trimming yields to that key, but one with visible text is returned with its outer spaces
    // intact: trimming serves the test for blankness, not the result.
    const Case cases[] = {
        {std::nullopt, "w2"},
        {t(""), "w2"},
        {t("   "), "w2"},
        {t(" \t\n"), "w2"},
        {t("  Личный  "), "  Личный  "},
        {t("Edge"), "Edge"},
    };
    for (const auto &c : cases) {
        const AdminChatThread th = thread(AdminChatChannel::wa, t("edge"), std::nullopt, c.chipLabel);
        SCOPED_TRACE(c.want);
        EXPECT_EQ(th.chipTitle(), QString::fromUtf8(c.want));
    }
}

TEST(AdminChatChipPalette, ExactKeysElseDefault)
{
    struct Case { const char *key; const char *hex; };
    // "W1" and " w1" show that the lookup is exact. The default equals the colour of "live", so
    // that colour alone does not tell whether a key was found.
    const Case cases[] = {
        {"w1", "#25D366"}, {"w2", "#F59E0B"}, {"w3", "#14B8A6"}, {"t1", "#0088CC"}, {"t2", "#EC4899"},
        {"m1", "#4A90D9"}, {"e1", "#7C3AED"}, {"ms", "#3D008B"}, {"n1", "#64748B"}, {"live", "#B80BA8"},
        {"ig", "#833AB4"}, {"all", "#825AAA"}, {"W1", "#B80BA8"}, {"x", "#B80BA8"},   {"", "#B80BA8"},
        {" w1", "#B80BA8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Palette::hex(QString::fromUtf8(c.key)), QString::fromLatin1(c.hex));
    }
}

TEST(AdminChatThread, JsonRoundTrip)
{
    AdminChatThread full = thread(AdminChatChannel::max, t("Личный"), t("w3"), t("Третий"));
    full.tags = QStringList{"избранное", "отложенные"};
    full.clientId = "c1";
    full.messengerName = "Аня";
    full.avatarUrl = "/media/x.png";
    EXPECT_EQ(throughText(full), full);
    EXPECT_EQ(full.toJson().value("channel").toString(), "max");

    const AdminChatThread bare = AdminChatThread::fromJson(minimalThreadJson());
    EXPECT_EQ(bare.channel, AdminChatChannel::tg);
    EXPECT_FALSE(bare.chip.has_value());
    EXPECT_FALSE(bare.chipLabel.has_value());
    // Absent optionals are not written, so the keys match the minimal input exactly; writing them
    // as null would show up here as extra keys.
    EXPECT_EQ(sortedKeys(bare.toJson()), sortedKeys(minimalThreadJson()));
    EXPECT_EQ(throughText(bare), bare);
}

TEST(AdminChatThread, JsonReadFailures)
{
    struct Case { QJsonObject json; const char *key; };
    // Whole numbers must not have a fraction, a date needs its time, and one null among the tags
    // fails the list under the key "tags".
    const Case cases[] = {
        {with(minimalThreadJson(), "channel", "sms"), "channel"},
        {with(minimalThreadJson(), "channel", "WA"), "channel"},
        {with(minimalThreadJson(), "channel", 1), "channel"},
        {without(minimalThreadJson(), "lastSnippet"), "lastSnippet"},
        {with(minimalThreadJson(), "unread", QJsonValue()), "unread"},
        {with(minimalThreadJson(), "unread", "2"), "unread"},
        {with(minimalThreadJson(), "agingHours", 1.5), "agingHours"},
        {with(minimalThreadJson(), "lastAt", "2024-05-01"), "lastAt"},
        {with(minimalThreadJson(), "chip", 5), "chip"},
        {with(minimalThreadJson(), "tags", QJsonArray{"a", QJsonValue()}), "tags"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(failingKey<AdminChatThread>(c.json), QString::fromLatin1(c.key));
    }
    // Null optionals read as absent; unknown keys are ignored.
    const AdminChatThread nulls = AdminChatThread::fromJson(
        with(with(minimalThreadJson(), "chip", QJsonValue()), "whatever", QJsonArray{1, 2}));
    EXPECT_EQ(nulls, AdminChatThread::fromJson(minimalThreadJson()));
}

TEST(AdminChatThread, AListWithOneBadThreadFailsWhole)
{
    const QJsonObject good = thread(AdminChatChannel::wa).toJson();
    // One unknown channel is enough to refuse the list; the good thread is not returned on its
    // own.
    const QJsonObject holder{{"threads", QJsonArray{good, with(good, "channel", "sms")}}};
    const Records::JsonReader reader(holder);
    EXPECT_THROW(reader.records<AdminChatThread>("threads"), Records::RecordJsonError);
    const QJsonObject fine{{"threads", QJsonArray{good, good}}};
    EXPECT_EQ(Records::JsonReader(fine).records<AdminChatThread>("threads").size(), 2);
}

TEST(AdminChatThread, EqualityAndHashCoverEveryField)
{
    const AdminChatThread a = thread(AdminChatChannel::wa, t("x"));
    AdminChatThread b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 3), qHash(b, 3));
    // A present, empty chipLabel differs from an absent one in comparison, although chipTitle()
    // treats the two alike.
    b.chipLabel = QString();
    EXPECT_NE(a, b);
    const QSet<AdminChatThread> set{a, b, a};
    EXPECT_EQ(set.size(), 2);
    // The enum hashes like its raw text under the same seed, so the two must be kept in step.
    EXPECT_EQ(qHash(AdminChatChannel::wa, 0), qHash(QStringLiteral("wa"), 0));
}
