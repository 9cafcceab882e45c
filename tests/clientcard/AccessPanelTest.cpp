// The access panel against the scripted stub: the send buttons follow the
// client's phone and e-mail, and the status lines follow the links.
#include "Await.h"
#include "HangingWrite.h"
#include "StubServer.h"
#include "clientcard/AccessPanel.h"
#include "clientcard/ClientCardStore.h"
#include "ui/StyledLooks.h"
#include "ui/UnconfirmedLine.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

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

namespace {

// Checks that cannot reach the server wait for a press instead of a timer.
struct HeldRechecks {
    HeldRechecks() { Api::holdRechecksForTests(true); }
    ~HeldRechecks() { Api::holdRechecksForTests(false); }
};

// Where the panel's parts under the long-link button stand, found afresh
// (the panel builds its rows again on every change).
QList<int> placesBelowTheLinkButton(QWidget &panel)
{
    QList<int> places;
    for (const QString &prefix :
         {QStringLiteral("Дополнительно"), QStringLiteral("История ссылок"), QStringLiteral("Создать новый пароль")}) {
        int y = -1;
        for (QAbstractButton *b : panel.findChildren<QAbstractButton *>())
            if (b->isVisibleTo(&panel) && b->text().startsWith(prefix))
                y = b->mapTo(&panel, QPoint()).y();
        EXPECT_GE(y, 0) << prefix.toStdString();
        places << y;
    }
    return places;
}

} // namespace

// A link whose answer never came is being checked: the kit's one-line note
// says so in a place the panel keeps from the start, so "Дополнительно",
// "История ссылок" and "Создать новый пароль" stay where they were, and the
// page around the panel stays where it was under the pressed button.
TEST(AccessPanel, TheCheckingLineMovesNothingUnderIt)
{
    ShortTimeouts shortTimeouts{300};
    HeldRechecks heldRechecks;
    StubServer stub;
    stub.makeCurrent();
    int stored = 0;
    hangAfterStoring(stub, "POST", "/api/crm/clients/c1/cabinet-link", [&](const Httpd::Request &) { ++stored; });
    auto hangs = std::make_shared<int>(1 << 20); // the check cannot read the links
    answerAfterHanging(stub, "GET", "/api/crm/clients/c1/access-links", hangs,
                       [](const Httpd::Request &) { return StubReply::json(R"({"links":[]})"); });
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    Models::AdminClient client;
    client.id = QStringLiteral("c1");
    client.email = QStringLiteral("anna@example.com");
    ClientCardStore store(client, [] { return QStringLiteral("tk"); });
    // In a page that scrolls, the card's other columns above it.
    QScrollArea page;
    page.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *above = new QPushButton(QStringLiteral("выше"), content);
    above->setFixedHeight(900);
    column->addWidget(above);
    auto *owned = new AccessPanel(store, content);
    AccessPanel &panel = *owned;
    column->addWidget(owned);
    auto *below = new QPushButton(QStringLiteral("ниже"), content);
    below->setFixedHeight(600);
    column->addWidget(below);
    page.setWidget(content);
    page.resize(360, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, deadlineMs()));
    page.ensureWidgetVisible(owned, 0, 0);
    const auto settled = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    };
    settled();
    const QList<int> before = placesBelowTheLinkButton(panel);
    const int scrolled = page.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    QPushButton *longLink = button(panel, QStringLiteral("Создать ссылку"));
    ASSERT_TRUE(longLink);
    QTest::mouseClick(longLink, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return store.access().checking > 0; }));
    settled();
    auto *line = panel.findChild<Ui::UnconfirmedLine *>();
    EXPECT_TRUE(line && line->isVisibleTo(&panel)) << "the check says so in the kit's line";
    if (line) {
        EXPECT_EQ(line->text(), Api::kUnconfirmedText);
    }
    EXPECT_EQ(placesBelowTheLinkButton(panel), before) << "pushed down by the checking line";
    EXPECT_EQ(page.verticalScrollBar()->value(), scrolled) << "the page moved away from the pressed button";
    EXPECT_EQ(stored, 1);

    // The links answer at last; the check ends.
    waitUntilIdle();
    *hangs = 0;
    Api::recheckWrites();
    ASSERT_TRUE(spinUntil([&] { return store.access().checking == 0; }));
    waitUntilIdle();
    EXPECT_EQ(stored, 1) << "nothing sent again";
}
