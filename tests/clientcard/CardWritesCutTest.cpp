// The access panel's writes (the 30-day link, a custom link, a revoke, a new
// password, the credentials by WhatsApp) when the service stores the write
// and its answer is lost: the connection closes before a byte of it, is
// reset, or the answer stops halfway through its body; or, having no length,
// it ends at a close right after its headers or halfway through its body.
// The card never says the write failed: a link is found by reading the links
// again and shown once, a press meanwhile makes no second one; a new password
// and a WhatsApp message, which nothing can read back, are said to be of
// unknown outcome, and the message is not sent a second time; a write that
// reads nothing of its answer is done once its status of success came. A
// write the service did not store is reported as not done. The tag writes
// (favourite, deferred, a tag added or removed) are checked by reading the
// record again.
#include "Await.h"
#include "CardClient.h"
#include "CutAnswers.h"
#include "StubServer.h"
#include "api/WriteCheck.h"
#include "clientcard/AccessPanel.h"
#include "ui/UnconfirmedLine.h"
#include "clientcard/ClientCardStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace TestSupport;
using ClientCard::AccessPanel;
using ClientCard::ClientCardStore;

namespace {

enum class Kind { longLink, customLink, revoke, password, whatsApp };

struct KindCase {
    const char *name;
    Kind kind;
    QByteArray method;
    QByteArray path;
};

const KindCase kKinds[] = {
    {"longLink", Kind::longLink, "POST", kCardBase + "/cabinet-link"},
    {"customLink", Kind::customLink, "POST", kCardBase + "/access-links"},
    {"revoke", Kind::revoke, "DELETE", "/api/crm/clients/access-links/L0"},
    {"password", Kind::password, "PATCH", "/api/core/users/c1/password"},
    {"whatsApp", Kind::whatsApp, "POST", "/api/dorsa/messages"},
};

QStringList labelTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

bool saysFailed(const QWidget &root)
{
    for (const QString &t : labelTexts(root))
        if (t.startsWith(QStringLiteral("⚠")))
            return true;
    return false;
}

QPushButton *button(QWidget &panel, const QString &text)
{
    for (auto *b : panel.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

Models::AdminClient clientWithPhone()
{
    Models::AdminClient c = cardClient();
    c.phone = QStringLiteral("+79990001122");
    c.email = QStringLiteral("anna@example.com");
    return c;
}

class AccessWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        links.append(link(QStringLiteral("L0"), QStringLiteral("2024-01-01T10:00:00Z")));
        stub.on("GET", kCardBase + "/access-links", [this](const Httpd::Request &) {
            return StubReply::json(QJsonDocument(QJsonObject{{"links", links}}).toJson());
        });
        stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    }

    static QJsonObject link(const QString &id, const QString &createdAt)
    {
        return QJsonObject{{"id", id},
                           {"accessUrl", QStringLiteral("https://school.example/a/") + id},
                           {"isActive", true},
                           {"maxUses", 50},
                           {"currentUses", 0},
                           {"createdAt", createdAt}};
    }

    // The service's side of each write: what it stores, and its whole answer.
    QByteArray storeWrite(Kind kind)
    {
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        const QString id = QStringLiteral("L") + QString::number(links.size());
        switch (kind) {
        case Kind::longLink:
            links.prepend(link(id, now));
            return R"({"link":{"id":")" + id.toUtf8() + R"("},"delivered":{"email":true,"wa":true,"tg":false}})";
        case Kind::customLink:
            links.prepend(link(id, now));
            return QJsonDocument(link(id, now)).toJson(QJsonDocument::Compact);
        case Kind::revoke:
            for (auto it = links.begin(); it != links.end(); ++it) {
                QJsonObject o = it->toObject();
                if (o.value("id") == QStringLiteral("L0")) {
                    o["isActive"] = false;
                    *it = o;
                }
            }
            return R"({"ok":true})";
        case Kind::password:
            ++passwordVersion;
            return R"({"ok":true,"passwordVersion":)" + QByteArray::number(passwordVersion) + "}";
        case Kind::whatsApp:
            ++messagesSent;
            return R"({"ok":true,"id":"msg-1"})";
        }
        return "{}";
    }

    // Stores the write (when `stored`) and loses its answer with `cut`.
    void cutWrites(const KindCase &k, Cut cut, bool stored)
    {
        stub.onRaw(k.method, k.path, [this, kind = k.kind, cut, stored](const Httpd::Request &, Httpd::Responder *r) {
            const QByteArray body = storeWrite(kind);
            if (!stored)
                undo(kind);
            cutAnswer(r, cut, body);
        });
    }

    void undo(Kind kind)
    {
        switch (kind) {
        case Kind::longLink:
        case Kind::customLink:
            links.removeFirst();
            break;
        case Kind::revoke:
            links = QJsonArray{link(QStringLiteral("L0"), QStringLiteral("2024-01-01T10:00:00Z"))};
            break;
        case Kind::password:
            --passwordVersion;
            break;
        case Kind::whatsApp:
            --messagesSent;
            break;
        }
    }

    // The write as the panel starts it.
    QCoro::Task<void> press(Kind kind)
    {
        switch (kind) {
        case Kind::longLink:
            return store.sendLongCabinetLink();
        case Kind::customLink:
            return store.createCustomLink();
        case Kind::revoke:
            return store.revokeLink(store.accessLinks().constLast());
        case Kind::password:
            return store.generateAndSavePassword();
        case Kind::whatsApp:
            return store.sendCredentialsWhatsApp();
        }
        return store.loadAccessLinks();
    }

    // Before a WhatsApp message: a password stored from this card.
    void prepare(Kind kind)
    {
        ASSERT_TRUE(await(store.loadAccessLinks()).ok());
        ASSERT_EQ(store.accessLinks().size(), 1);
        if (kind != Kind::whatsApp)
            return;
        stub.on("PATCH", "/api/core/users/c1/password", StubReply::json(R"({"passwordVersion":3})"));
        ASSERT_TRUE(await(store.generateAndSavePassword()).ok());
        ASSERT_FALSE(store.access().savedPassword.isEmpty());
    }

    int activeLinks() const
    {
        int n = 0;
        for (const auto &l : store.accessLinks())
            n += l.isActive ? 1 : 0;
        return n;
    }

    StubServer stub;
    QJsonArray links;
    int passwordVersion = 0;
    int messagesSent = 0;
    ClientCardStore store{clientWithPhone(), [] { return QStringLiteral("tk"); }};
};

class AccessWriteCut : public AccessWrites, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    const KindCase &kind() const { return kKinds[std::get<0>(GetParam())]; }
    const CutCase &cutCase() const { return answerCuts()[size_t(std::get<1>(GetParam()))]; }
    Cut cut() const { return cutCase().cut; }
};

class AccessWriteNotStoredCut : public AccessWriteCut {};

// (kind, cut) for every kind and every cut a write `stored` (or not) meets.
std::vector<std::tuple<int, int>> kindsAndCuts(bool stored)
{
    std::vector<std::tuple<int, int>> out;
    for (int k = 0; k < int(std::size(kKinds)); ++k)
        for (int c = 0; c < int(answerCuts().size()); ++c)
            if (cutMeets(answerCuts()[size_t(c)], stored))
                out.emplace_back(k, c);
    return out;
}

std::string cutName(const ::testing::TestParamInfo<std::tuple<int, int>> &info)
{
    return std::string(kKinds[std::get<0>(info.param)].name) + "_"
        + answerCuts()[size_t(std::get<1>(info.param))].name;
}

} // namespace

TEST_P(AccessWriteCut, StoredAndCutIsNeverFailedAndMakesOneCopy)
{
    const KindCase &k = kind();
    prepare(k.kind);
    AccessPanel panel(store);
    cutWrites(k, cut(), true);
    // A press while the write's outcome is being checked sends nothing.
    std::optional<QCoro::Task<void>> second;
    bool checkingShown = false;
    QObject::connect(&store, &ClientCardStore::accessChanged, &store, [&] {
        if (store.access().checking && !second) {
            const auto *line = panel.findChild<Ui::UnconfirmedLine *>();
            checkingShown = line && !line->isHidden() && line->text() == Api::kUnconfirmedText;
            second.emplace(press(k.kind));
        }
    });
    ASSERT_TRUE(await(press(k.kind)).ok());
    if (second) {
        ASSERT_TRUE(await(std::move(*second)).ok());
    }

    EXPECT_FALSE(store.access().error.has_value()) << store.access().error->toStdString();
    EXPECT_FALSE(saysFailed(panel)) << labelTexts(panel).join(" | ").toStdString();
    EXPECT_FALSE(store.access().checking);
    switch (k.kind) {
    case Kind::longLink:
    case Kind::customLink:
        EXPECT_TRUE(second && checkingShown) << "checked, saying so";
        EXPECT_EQ(stub.count(k.method, k.path), 1) << "one link";
        EXPECT_EQ(links.size(), 2);
        ASSERT_EQ(store.accessLinks().size(), 2) << "the found link is listed";
        if (k.kind == Kind::longLink) {
            ASSERT_TRUE(store.access().cabinetLinkResult.has_value());
            EXPECT_TRUE(store.access().cabinetLinkResult->startsWith(QStringLiteral("Ссылка создана")))
                << store.access().cabinetLinkResult->toStdString();
            EXPECT_FALSE(store.access().sendingLongLink);
        } else {
            EXPECT_EQ(store.access().customLinkUrl, QStringLiteral("https://school.example/a/L1"));
            EXPECT_FALSE(store.access().creatingCustomLink);
        }
        break;
    case Kind::revoke:
        if (cutCase().readsAsWhole) {
            EXPECT_FALSE(second) << "its body is not read: done, nothing to check";
        } else {
            EXPECT_TRUE(second && checkingShown) << "checked, saying so";
        }
        EXPECT_EQ(stub.count(k.method, k.path), 1);
        EXPECT_EQ(activeLinks(), 0) << "shown revoked";
        break;
    case Kind::password:
        EXPECT_EQ(stub.count(k.method, k.path), 1);
        EXPECT_EQ(passwordVersion, 1);
        ASSERT_TRUE(store.access().unknownOutcome.has_value()) << "the outcome is said to be unknown";
        EXPECT_TRUE(labelTexts(panel).contains(*store.access().unknownOutcome));
        EXPECT_TRUE(store.access().savedPassword.isEmpty()) << "no password is shown that may not be the client's";
        EXPECT_FALSE(store.access().passwordSaving);
        break;
    case Kind::whatsApp: {
        if (cutCase().readsAsWhole) {
            // Its body is not read: sent once its status of success came.
            EXPECT_FALSE(store.access().unknownOutcome.has_value());
            EXPECT_TRUE(store.access().cabinetLinkResult.has_value());
            EXPECT_EQ(messagesSent, 1) << "one message";
            EXPECT_EQ(stub.count(k.method, k.path), 1);
            break;
        }
        ASSERT_TRUE(store.access().unknownOutcome.has_value()) << "the outcome is said to be unknown";
        EXPECT_TRUE(labelTexts(panel).contains(*store.access().unknownOutcome));
        EXPECT_FALSE(store.access().sendingCredentials);
        EXPECT_EQ(stub.count(k.method, k.path), 1);
        EXPECT_EQ(messagesSent, 1) << "one message";
        // Pressed again with that in view: a deliberate second send, no new
        // password needed.
        QPushButton *wa = button(panel, QStringLiteral("WA"));
        ASSERT_TRUE(wa);
        EXPECT_TRUE(wa->isEnabled());
        stub.on(k.method, k.path, StubReply::json(R"({"ok":true})"));
        // Another action took the text away: a press says it again first.
        stub.on("POST", kCardBase + "/cabinet-link", StubReply::json(R"({"delivered":{"email":true}})"));
        ASSERT_TRUE(await(store.sendLongCabinetLink()).ok());
        EXPECT_FALSE(store.access().unknownOutcome.has_value());
        ASSERT_TRUE(await(store.sendCredentialsWhatsApp()).ok());
        EXPECT_EQ(stub.count(k.method, k.path), 1) << "said first, not sent";
        ASSERT_TRUE(store.access().unknownOutcome.has_value());
        ASSERT_TRUE(await(store.sendCredentialsWhatsApp()).ok());
        EXPECT_EQ(stub.count(k.method, k.path), 2);
        EXPECT_FALSE(store.access().unknownOutcome.has_value());
        ASSERT_TRUE(store.access().cabinetLinkResult.has_value());
        EXPECT_TRUE(store.access().cabinetLinkResult->endsWith(QStringLiteral("отправлены в WhatsApp")));
        break;
    }
    }
}

TEST_P(AccessWriteNotStoredCut, IsReportedAsNotDoneOrUnknown)
{
    const KindCase &k = kind();
    prepare(k.kind);
    AccessPanel panel(store);
    cutWrites(k, cut(), false);
    ASSERT_TRUE(await(press(k.kind)).ok());
    EXPECT_FALSE(store.access().checking);
    switch (k.kind) {
    case Kind::longLink:
    case Kind::customLink:
    case Kind::revoke:
        // The links read again hold no trace of it: not done, and said so.
        ASSERT_TRUE(store.access().error.has_value()) << "reported as not done";
        EXPECT_TRUE(saysFailed(panel));
        EXPECT_FALSE(store.access().cabinetLinkResult.has_value());
        EXPECT_FALSE(store.access().customLinkUrl.has_value());
        EXPECT_EQ(activeLinks(), 1);
        // Pressed again, it is sent again.
        ASSERT_TRUE(await(press(k.kind)).ok());
        EXPECT_EQ(stub.count(k.method, k.path), 2);
        break;
    case Kind::password:
    case Kind::whatsApp:
        // Nothing can tell this from a stored one: unknown, never failed.
        EXPECT_FALSE(store.access().error.has_value());
        EXPECT_TRUE(store.access().unknownOutcome.has_value());
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryAccessWrite, AccessWriteCut, ::testing::ValuesIn(kindsAndCuts(true)), cutName);
INSTANTIATE_TEST_SUITE_P(EveryAccessWrite, AccessWriteNotStoredCut, ::testing::ValuesIn(kindsAndCuts(false)), cutName);

// An answer that says the write failed is a failure, for every kind.
TEST_F(AccessWrites, AFailedAnswerIsReportedAsNotDone)
{
    for (const KindCase &k : kKinds) {
        SCOPED_TRACE(k.name);
        links = QJsonArray{link(QStringLiteral("L0"), QStringLiteral("2024-01-01T10:00:00Z"))};
        prepare(k.kind);
        stub.on(k.method, k.path, StubReply::json(R"({"message":"Нет"})", 500));
        ASSERT_TRUE(await(press(k.kind)).ok());
        ASSERT_TRUE(store.access().error.has_value());
        EXPECT_FALSE(store.access().unknownOutcome.has_value());
        EXPECT_FALSE(store.access().checking);
    }
}

namespace {

enum class TagKind { favourite, deferred, addTag, removeTag };

struct TagCase {
    const char *name;
    TagKind kind;
    QByteArray method;
    QByteArray path;
    QString tag;
    bool present; // after the write
};

const TagCase kTagKinds[] = {
    {"favourite", TagKind::favourite, "POST", kCardBase + "/tags", QStringLiteral("избранное"), true},
    {"deferred", TagKind::deferred, "POST", kCardBase + "/tags", QStringLiteral("отложенные"), true},
    {"addTag", TagKind::addTag, "POST", kCardBase + "/tags", QStringLiteral("vip"), true},
    {"removeTag", TagKind::removeTag, "DELETE", kCardBase + "/tags/old", QStringLiteral("old"), false},
};

class TagWriteCut : public ::testing::Test, public ::testing::WithParamInterface<std::tuple<int, int, bool>> {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        stub.on("GET", kCardBase, [this](const Httpd::Request &) {
            return StubReply::json(QJsonDocument(QJsonObject{{"firstName", "Анна"}, {"tags", tags}}).toJson());
        });
        stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    }
    const TagCase &kind() const { return kTagKinds[std::get<0>(GetParam())]; }
    const CutCase &cutCase() const { return answerCuts()[size_t(std::get<1>(GetParam()))]; }
    Cut cut() const { return cutCase().cut; }
    bool stored() const { return std::get<2>(GetParam()); }

    QCoro::Task<void> press()
    {
        switch (kind().kind) {
        case TagKind::favourite:
            return store.toggleFavorite();
        case TagKind::deferred:
            return store.toggleDeferred();
        case TagKind::addTag:
            store.setNewTag(QStringLiteral("vip"));
            return store.addTag();
        case TagKind::removeTag:
            break;
        }
        return store.removeTag(QStringLiteral("old"));
    }

    StubServer stub;
    QJsonArray tags{QStringLiteral("old")};
    ClientCardStore store{cardClient(), [] { return QStringLiteral("tk"); }};
};

std::string tagCutName(const ::testing::TestParamInfo<std::tuple<int, int, bool>> &info)
{
    return std::string(kTagKinds[std::get<0>(info.param)].name) + "_"
        + answerCuts()[size_t(std::get<1>(info.param))].name + (std::get<2>(info.param) ? "_stored" : "_notStored");
}

} // namespace

TEST_P(TagWriteCut, ShownAsTheRecordHoldsIt)
{
    const TagCase &k = kind();
    ASSERT_TRUE(await(store.load()).ok());
    stub.onRaw(k.method, k.path, [this, tag = k.tag, present = k.present, cut = cut()](const Httpd::Request &,
                                                                                         Httpd::Responder *r) {
        if (stored()) {
            tags = present ? QJsonArray{QStringLiteral("old"), tag} : QJsonArray();
        }
        cutAnswer(r, cut, R"({"tags":[]})");
    });
    bool checkingSaid = false;
    QObject::connect(&store, &ClientCardStore::errorChanged, &store,
                     [&] { checkingSaid = checkingSaid || store.error() == Api::kUnconfirmedText; });
    ASSERT_TRUE(await(press()).ok());
    EXPECT_EQ(stub.count(k.method, k.path), 1);
    // A status of success whose body is not read is the write done.
    EXPECT_EQ(checkingSaid, !cutCase().readsAsWhole) << "checked, saying so, where the answer was lost";
    ASSERT_TRUE(store.bundle());
    EXPECT_EQ(store.bundle()->tags.contains(k.tag), stored() == k.present) << "the record as the service holds it";
    if (stored()) {
        EXPECT_FALSE(store.error().has_value()) << store.error()->toStdString();
        if (k.kind == TagKind::addTag) {
            EXPECT_TRUE(store.newTag().isEmpty());
        }
    } else if (k.kind == TagKind::favourite) {
        EXPECT_TRUE(store.error().has_value() && *store.error() != Api::kUnconfirmedText) << "reported as not done";
    } else if (k.kind == TagKind::addTag) {
        EXPECT_EQ(store.newTag(), QStringLiteral("vip")) << "the typed tag stays for a retry";
    }
}

namespace {
std::vector<std::tuple<int, int, bool>> tagKindsAndCuts()
{
    std::vector<std::tuple<int, int, bool>> out;
    for (int k = 0; k < int(std::size(kTagKinds)); ++k)
        for (int c = 0; c < int(answerCuts().size()); ++c)
            for (const bool stored : {false, true})
                if (cutMeets(answerCuts()[size_t(c)], stored))
                    out.emplace_back(k, c, stored);
    return out;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(EveryTagWrite, TagWriteCut, ::testing::ValuesIn(tagKindsAndCuts()), tagCutName);

// Links that did not load before the write are not known: a listed link
// without a time is then no proof of the new one, one made since is.
TEST_F(AccessWrites, LinksThatDidNotLoadAreNotTakenForTheNewOne)
{
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "not stored");
        ClientCardStore card{clientWithPhone(), [] { return QStringLiteral("tk"); }};
        bool answering = false;
        QJsonObject old = link(QStringLiteral("Lold"), QString());
        old.remove("createdAt");
        links = QJsonArray{old};
        stub.on("GET", kCardBase + "/access-links", [&](const Httpd::Request &) {
            return answering ? StubReply::json(QJsonDocument(QJsonObject{{"links", links}}).toJson())
                             : StubReply::json("{}", 500);
        });
        ASSERT_TRUE(await(card.loadAccessLinks()).ok());
        ASSERT_TRUE(card.failed(ClientCardStore::Part::accessLinks));
        answering = true;
        stub.onRaw("POST", kCardBase + "/cabinet-link", [&](const Httpd::Request &, Httpd::Responder *r) {
            if (stored)
                links.prepend(link(QStringLiteral("L1"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)));
            cutAnswer(r, Cut::closedBeforeAByte, "{}");
        });
        ASSERT_TRUE(await(card.sendLongCabinetLink()).ok());
        EXPECT_EQ(card.access().error.has_value(), !stored);
        EXPECT_EQ(card.access().cabinetLinkResult.has_value(), stored);
    }
}

// The service lost its sessions while a card write's answer was lost: the
// check's read of the card is refused with 401. The check ends (never
// "проверяем…" for ever) and the card says the outcome is unknown and what to
// look at after signing in again; the typed comment stays, the tag is shown
// as it was; each write went out once. The card signs nobody out (screens
// leave that to the session's loaders).
TEST(CardWriteCheck, ACheckRefusedWithA401EndsAndSaysWhatToLookAt)
{
    Api::holdRechecksForTests(true); // a check tried again would wait for a press
    StubServer stub;
    stub.makeCurrent();
    bool refused = false;
    stub.on("GET", kCardBase, [&refused](const Httpd::Request &) {
        return refused ? StubReply::json(R"({"message":"Unauthorized"})", 401)
                       : StubReply::json(R"({"firstName":"Анна","tags":["old"]})");
    });
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    for (const QByteArray &path : {kCardBase + "/comments", kCardBase + "/tags"})
        stub.onRaw("POST", path, [&refused](const Httpd::Request &, Httpd::Responder *r) {
            refused = true;
            r->closeWithoutAnswer();
        });
    ClientCardStore store{cardClient(), [] { return QStringLiteral("tk"); }};
    ASSERT_TRUE(await(store.load()).ok());

    store.setNewComment(QStringLiteral("Перезвонить в пятницу"));
    ASSERT_TRUE(await(store.sendComment()).ok()) << "the check ended";
    EXPECT_EQ(store.commentNote(), Api::kSignedOutCheckText);
    EXPECT_EQ(store.newComment(), QStringLiteral("Перезвонить в пятницу")) << "the typed text stays";
    EXPECT_EQ(stub.count("POST", kCardBase + "/comments"), 1);

    refused = false;
    ASSERT_TRUE(await(store.load()).ok());
    store.setNewTag(QStringLiteral("vip"));
    ASSERT_TRUE(await(store.addTag()).ok()) << "the check ended";
    EXPECT_EQ(store.error(), Api::kSignedOutCheckText);
    EXPECT_EQ(store.newTag(), QStringLiteral("vip"));
    EXPECT_EQ(stub.count("POST", kCardBase + "/tags"), 1);
    Api::holdRechecksForTests(false);
}
