// The access panel against the scripted stub: the send buttons follow the
// client's phone and e-mail, and the status lines follow the links.
#include "Await.h"
#include "StubServer.h"
#include "clientcard/AccessPanel.h"
#include "clientcard/ClientCardStore.h"
#include "ui/StyledLooks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace TestSupport;
using ClientCard::AccessPanel;
using ClientCard::ClientCardStore;

namespace {

QPushButton *button(QWidget &panel, const QString &text)
{
    for (auto *b : panel.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(AccessPanel, SendButtonsFollowPhoneAndEmail)
{
    StubServer stub;
    stub.makeCurrent();
    stub.on("PATCH", "/api/core/users/c1/password", StubReply::json(R"({"passwordVersion":4})"));
    Models::AdminClient client;
    client.id = QStringLiteral("c1");
    ClientCardStore store(client, [] { return QStringLiteral("tk"); });
    AccessPanel panel(store);
    QUrl opened;
    panel.openUrl = [&](const QUrl &url) { opened = url; };
    EXPECT_FALSE(button(panel, QStringLiteral("WA"))) << "no credentials before a password is stored";

    ASSERT_TRUE(await(store.generateAndSavePassword()).ok());
    EXPECT_EQ(store.access().passwordVersion, 4);
    QPushButton *wa = button(panel, QStringLiteral("WA"));
    QPushButton *mail = button(panel, QStringLiteral("Email"));
    QPushButton *tg = button(panel, QStringLiteral("TG"));
    ASSERT_TRUE(wa && mail && tg);
    EXPECT_FALSE(wa->isEnabled());
    EXPECT_EQ(wa->toolTip(), QStringLiteral("Нет телефона"));
    EXPECT_FALSE(mail->isEnabled());
    EXPECT_EQ(mail->toolTip(), QStringLiteral("Нет email"));
    EXPECT_TRUE(tg->isEnabled());
    tg->click();
    EXPECT_TRUE(opened.toString().startsWith(QStringLiteral("https://t.me/share/url?url=")));
    ASSERT_TRUE(await(store.sendCredentialsWhatsApp()).ok());
    EXPECT_TRUE(stub.requestsTo("/api/dorsa/messages").isEmpty()) << "nothing is sent without a phone";
}

TEST(AccessPanel, SecondPressStartsNothing)
{
    StubServer stub;
    stub.makeCurrent();
    StubReply slow = StubReply::json(R"({"id":"l9","accessUrl":"https://x/l9","isActive":true})", 201);
    slow.delayMs = 200;
    stub.on("POST", "/api/crm/clients/c1/access-links", slow);
    stub.on("GET", "/api/crm/clients/c1/access-links", StubReply::json(R"({"links":[]})"));
    Models::AdminClient client;
    client.id = QStringLiteral("c1");
    ClientCardStore store(client, [] { return QStringLiteral("tk"); });
    store.setCustomHours(QStringLiteral(" 48"));
    store.setCustomMaxUses(QStringLiteral("+48"));
    auto first = store.createCustomLink();
    ASSERT_TRUE(await(store.createCustomLink()).ok());
    ASSERT_TRUE(await(std::move(first)).ok());
    ASSERT_EQ(stub.requestsTo("/api/crm/clients/c1/access-links").size(), 2) << "one POST and one reload";
    const auto body = QJsonDocument::fromJson(stub.requestsTo("/api/crm/clients/c1/access-links").first().body).object();
    EXPECT_EQ(body.value("expiresInHours").toInteger(), 720);
    EXPECT_EQ(body.value("maxUses").toInteger(), 48);
    EXPECT_EQ(body.value("sendEmail").toBool(true), false);
    EXPECT_EQ(store.access().customLinkUrl, QStringLiteral("https://x/l9"));
}

// Every button and field of the panel, with the custom link section open and
// the credentials shown, is drawn in one of the kit's looks.
TEST(AccessPanel, EveryControlInTheKitsLooks)
{
    StubServer stub;
    stub.makeCurrent();
    stub.on("PATCH", "/api/core/users/c1/password", StubReply::json(R"({"passwordVersion":2})"));
    Models::AdminClient client;
    client.id = QStringLiteral("c1");
    client.phone = QStringLiteral("+79120000000");
    ClientCardStore store(client, [] { return QStringLiteral("tk"); });
    AccessPanel panel(store);
    store.toggleAccessAdvanced();
    ASSERT_TRUE(await(store.generateAndSavePassword()).ok());
    ASSERT_TRUE(button(panel, QStringLiteral("Скопировать всё для пересылки")));
    ASSERT_FALSE(panel.findChildren<QLineEdit *>().isEmpty());
    QStringList native;
    for (const QPushButton *b : panel.findChildren<QPushButton *>())
        if (!Ui::hasButtonLook(b))
            native << b->text();
    for (const QLineEdit *f : panel.findChildren<QLineEdit *>())
        if (!Ui::hasFieldLook(f))
            native << f->accessibleName();
    EXPECT_TRUE(native.isEmpty()) << native.join(QStringLiteral(", ")).toStdString();
}
