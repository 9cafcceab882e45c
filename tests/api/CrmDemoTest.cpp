// The CRM calls against the real demo school service: list, card, timeline,
// tags and the card's other reads and writes.
#include "DemoSignIn.h"
#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"
#include "api/ClientCard.h"
#include "api/Cohort.h"
#include "api/Crm.h"
#include "api/CrmActions.h"
#include "api/Preferences.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Drives the CRM calls end to end against a demo service process, with a fresh fixture and sign-in
// for each test. The tests hard-code no client id: they read the client list first, choose a
// client by its data (the highest ltv, or the first card with a raw lead) and pass that id to the
// later calls. Writes such as tags, comments and tasks are confirmed by a separate read. Steps
// build on earlier ones, so a step that later lines depend on uses ASSERT and stops the test,
// while independent facts use EXPECT.
class CrmDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only leaves that function. The wrapper makes
        // SetUp return as well, and gtest then skips the test body, so no call runs without a
        // sign-in.
        ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
    }

    // Asks the service for the list filtered by tag and looks for the id in the answer, so it
    // checks the service's filter and not the tags on a card. A failed request returns false, but
    // the EXPECT has already marked the test as failed, so a caller that expects false cannot pass
    // by accident.
    bool listed(const QString &id, const QString &tag)
    {
        const auto out = await(Api::clients(token, std::nullopt, tag));
        EXPECT_TRUE(out.ok()) << out.errorText.toStdString();
        // EXPECT_TRUE does not leave the function, so this return is what keeps the next line from
        // reading a value that is not there.
        if (!out.ok())
            return false;
        return std::any_of(out.value->begin(), out.value->end(), [&](const Models::AdminClient &c) { return c.id == id; });
    }

    DemoProcess demo;
    QString token;
};

} // namespace

// The order matters: the card read before the toggle tells whether the favourite tag was already
// set, and the card read at the end shows that both tags are gone. The client ends without the
// favourite tag even if it had one at the start.
TEST_F(CrmDemo, ListCardTimelineAndATagToggle)
{
    const auto list = await(Api::clients(token));
    ASSERT_TRUE(list.ok()) << list.errorText.toStdString();
    // Besides checking that one call brings a large list, this guarantees that max_element below
    // has an element to point at.
    ASSERT_GT(list.value->size(), 100);
    // Neighbours are compared with >=, so equal times pass. Dereferencing createdAt relies on the
    // demo data giving each client a date.
    for (qsizetype i = 1; i < list.value->size(); ++i)
        ASSERT_GE(*list.value->at(i - 1).createdAt, *list.value->at(i).createdAt) << "newest first";
    // has_value() is also true for an empty text, so this checks that a phone field was found, not
    // that it holds digits.
    const auto withPhone = std::count_if(list.value->begin(), list.value->end(), [](const auto &c) { return c.phone.has_value(); });
    EXPECT_EQ(withPhone, list.value->size()) << "every demo client has a phone under one of the three keys";

    // The client with the most purchases has deals, payments and a timeline.
    const auto richest = std::max_element(list.value->begin(), list.value->end(),
                                          [](const auto &a, const auto &b) { return a.ltv.value_or(0) < b.ltv.value_or(0); });
    // A missing ltv compares as 0, and among equal sums max_element keeps the first one, which is
    // the newest client in this order.
    const Models::AdminClient client = *richest;
    // A sum above 0 also proves that ltv is set, which the later *client.ltv needs.
    ASSERT_GT(client.ltv.value_or(0), 0);

    const auto byPhone = await(Api::clients(token, client.phone));
    ASSERT_TRUE(byPhone.ok()) << byPhone.errorText.toStdString();
    EXPECT_TRUE(std::any_of(byPhone.value->begin(), byPhone.value->end(), [&](const auto &c) { return c.id == client.id; }));

    const auto bundle = await(Api::clientBundle(client.id, token));
    ASSERT_TRUE(bundle.ok()) << bundle.errorText.toStdString();
    EXPECT_EQ(bundle.value->firstName, client.firstName);
    EXPECT_FALSE(bundle.value->phones.isEmpty());
    EXPECT_FALSE(bundle.value->deals.isEmpty());
    // The list prefers purchaseSum over ltv while the card reads ltv, so this ties the two sources
    // together.
    EXPECT_DOUBLE_EQ(bundle.value->ltv, *client.ltv);
    // A deal's product is taken from its positions, so a deal with no titled position would fail
    // here. all_of is true for an empty list, hence the separate check on deals above.
    EXPECT_TRUE(std::all_of(bundle.value->deals.begin(), bundle.value->deals.end(), [](const auto &d) { return d.product.has_value(); }));

    const auto events = await(Api::timeline(client.id, token));
    ASSERT_TRUE(events.ok()) << events.errorText.toStdString();
    ASSERT_FALSE(events.value->isEmpty());
    // A kind text the client does not recognise becomes unknown, so finding paymentSuccess shows
    // that the service and the enum spell it alike.
    EXPECT_TRUE(std::any_of(events.value->begin(), events.value->end(),
                            [](const auto &e) { return e.kind == Models::ClientEventKind::paymentSuccess; }));
    for (qsizetype i = 1; i < events.value->size(); ++i)
        ASSERT_GE(events.value->at(i - 1).at, events.value->at(i).at);

    // Favourite on, then off again.
    const QString favourite = QStringLiteral("избранное");
    const bool wasFavourite = bundle.value->tags.contains(favourite);
    // Starting without the tag makes the add below a real change; otherwise listed() could be true
    // even if the add did nothing.
    if (wasFavourite) {
        ASSERT_TRUE(await(Api::removeClientTag(client.id, favourite, token)).ok());
    }
    ASSERT_TRUE(await(Api::addClientTag(client.id, favourite, token)).ok());
    EXPECT_TRUE(listed(client.id, favourite));
    ASSERT_TRUE(await(Api::removeClientTag(client.id, favourite, token)).ok());
    // The second direction matters too: a service that ignored the tag filter would pass the check
    // before the removal but fail this one.
    EXPECT_FALSE(listed(client.id, favourite));

    // A tag with a slash is one path segment all the way to the service.
    ASSERT_TRUE(await(Api::addClientTag(client.id, QStringLiteral("a/b"), token)).ok());
    ASSERT_TRUE(await(Api::removeClientTag(client.id, QStringLiteral("a/b"), token)).ok());
    const auto after = await(Api::clientBundle(client.id, token));
    ASSERT_TRUE(after.ok());
    EXPECT_FALSE(after.value->tags.contains(QStringLiteral("a/b")));
    EXPECT_FALSE(after.value->tags.contains(favourite));
}

// Works on the client with the highest ltv, since payments and earned bonuses are expected there.
// The reads come first, then blocks that write and look at the effect. The comment, password and
// preferences are not put back afterwards.
TEST_F(CrmDemo, CardReadsAndWrites)
{
    const auto list = await(Api::clients(token));
    ASSERT_TRUE(list.ok()) << list.errorText.toStdString();
    const Models::AdminClient client = *std::max_element(
        list.value->begin(), list.value->end(), [](const auto &a, const auto &b) { return a.ltv.value_or(0) < b.ltv.value_or(0); });

    const auto payments = await(Api::clientPayments(client.id, token));
    ASSERT_TRUE(payments.ok()) << payments.errorText.toStdString();
    EXPECT_FALSE(payments.value->isEmpty());
    // Only success is asked of this read and of the comments and external messages below; their
    // content is not pinned.
    ASSERT_TRUE(await(Api::courses(client.id, token)).ok());
    ASSERT_TRUE(await(Api::clientAllComments(client.id, token)).ok());
    const auto channels = await(Api::availableChannels(client.id, token));
    ASSERT_TRUE(channels.ok());
    EXPECT_EQ(channels.value->size(), 4);
    ASSERT_TRUE(await(Api::externalMessages(client.id, 20, token)).ok());
    const auto bonus = await(Api::bonusBalance(client.id, token));
    ASSERT_TRUE(bonus.ok());
    EXPECT_GT(bonus.value->totalEarned, 0);

    // A comment lands on the card, newest first.
    ASSERT_TRUE(await(Api::addClientComment(client.id, QStringLiteral("Проверка из теста"), token)).ok());
    const auto bundle = await(Api::clientBundle(client.id, token));
    ASSERT_TRUE(bundle.ok());
    ASSERT_FALSE(bundle.value->comments.isEmpty());
    EXPECT_EQ(bundle.value->comments.first().text, QStringLiteral("Проверка из теста"));
    // The test sends just the text and the token, so the author's name has to come from the
    // service's knowledge of the signed-in account.
    EXPECT_EQ(bundle.value->comments.first().authorName, QStringLiteral("Ольга Смирнова"));

    // Cabinet access: a delivered link shows in the list and can be revoked.
    const auto sent = await(Api::sendCabinetLink(client.id, token));
    ASSERT_TRUE(sent.ok()) << sent.errorText.toStdString();
    EXPECT_TRUE(sent.value->email);
    const auto links = await(Api::accessLinks(client.id, token));
    ASSERT_TRUE(links.ok());
    ASSERT_FALSE(links.value->isEmpty());
    // Taking the first link as the one just sent relies on the list being newest first.
    const Api::AccessLink newest = links.value->first();
    EXPECT_TRUE(newest.isActive);
    EXPECT_TRUE(newest.accessUrl.startsWith(demo.baseUrl())) << newest.accessUrl.toStdString();
    ASSERT_TRUE(await(Api::revokeAccessLink(newest.id, token)).ok());
    const auto revoked = await(Api::accessLinks(client.id, token));
    ASSERT_TRUE(revoked.ok());
    // A revoked link stays in the list with isActive cleared. No link is sent between the two
    // reads, so the first entry is still the one revoked.
    EXPECT_FALSE(revoked.value->first().isActive);

    const auto v1 = await(Api::setClientPassword(client.id, QStringLiteral("Sun-42-moon"), token));
    ASSERT_TRUE(v1.ok()) << v1.errorText.toStdString();
    const auto v2 = await(Api::setClientPassword(client.id, QStringLiteral("Sun-43-moon"), token));
    ASSERT_TRUE(v2.ok());
    // The call returns a number that grows by one with each new password: if the first gives 3,
    // the second must give 4. Comparing the step avoids relying on how often the password was set
    // before.
    EXPECT_EQ(*v2.value, *v1.value + 1);

    // Preferences keep the "mac" member.
    const QJsonObject mac{{"sidebarOrder", QJsonArray{"Сделки", "Клиенты"}}, {"headerButtons", QJsonArray{"gap", "search"}}};
    ASSERT_TRUE(await(Api::patchPreferences(QJsonObject{{"mac", mac}}, token)).ok());
    const auto prefs = await(Api::getPreferences(token));
    ASSERT_TRUE(prefs.ok());
    // The whole object is compared, so a lost key or a changed order inside either array would
    // fail.
    EXPECT_EQ(prefs.value->value("mac").toObject(), mac);

    // The global search finds the client by e-mail.
    const auto hits = await(Api::globalSearch(*client.email, token));
    ASSERT_TRUE(hits.ok()) << hits.errorText.toStdString();
    // A hit's id carries a kind prefix: client c1 is found as clients:c1, and the bare id would
    // not match.
    EXPECT_TRUE(std::any_of(hits.value->begin(), hits.value->end(),
                            [&](const auto &h) { return h.id == QStringLiteral("clients:") + client.id; }));

    // The cohort read asks for at most two pages of large deals.
    const auto cohort = await(Api::cohortDeals(token));
    ASSERT_TRUE(cohort.ok()) << cohort.errorText.toStdString();
    EXPECT_FALSE(cohort.value->isEmpty());
    EXPECT_LE(cohort.value->size(), 1000);
}

// The draft steps must keep their order: the first approval uses the draft up, the second is
// refused because of that, and the list is then empty. The raw lead found at the start supplies
// the id for the task and comment.
TEST_F(CrmDemo, LateDraftsRawLeadsAndAdvice)
{
    // Find a client with a raw lead: its card lists it and the robot has a draft.
    const auto list = await(Api::clients(token));
    ASSERT_TRUE(list.ok());
    std::optional<Api::ClientBundle> card;
    QString clientId;
    // Raw leads are read from the card, so cards are loaded one at a time until one has some, and
    // the break saves the remaining requests.
    for (const auto &c : *list.value) {
        const auto b = await(Api::clientBundle(c.id, token));
        ASSERT_TRUE(b.ok());
        if (!b.value->rawLeads.isEmpty()) {
            // The bundle is copied because b is gone at the end of this iteration.
            card = *b.value;
            clientId = c.id;
            break;
        }
    }
    ASSERT_TRUE(card.has_value());

    const auto drafts = await(Api::nyufaDrafts(clientId, token));
    ASSERT_TRUE(drafts.ok()) << drafts.errorText.toStdString();
    ASSERT_EQ(drafts.value->size(), 1);
    // Blank text does not block an approval, unlike the blank task title further down, which is
    // refused.
    ASSERT_TRUE(await(Api::nyufaApprove(drafts.value->first().id, QStringLiteral("  "), token)).ok());
    const auto again = await(Api::nyufaApprove(drafts.value->first().id, std::nullopt, token));
    // Comparing the exact text without checking ok() first covers both the failure and its cause.
    EXPECT_EQ(again.errorText, QStringLiteral("Черновик уже обработан"));
    const auto none = await(Api::nyufaDrafts(clientId, token));
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value->isEmpty());

    const QString leadId = card->rawLeads.first().id;
    ASSERT_TRUE(await(Api::addRawLeadTask(leadId, QStringLiteral("Перезвонить завтра"), token)).ok());
    ASSERT_TRUE(await(Api::addRawLeadComment(leadId, QStringLiteral("Ждёт рассрочку"), token)).ok());
    const auto refused = await(Api::addRawLeadTask(leadId, QStringLiteral("   "), token));
    EXPECT_EQ(refused.errorText, QStringLiteral("Ошибка сервера (400)"));
    // The task and comment were added to the raw lead but are looked for on the client's card, so
    // the card has to include what belongs to its leads.
    const auto updated = await(Api::clientBundle(clientId, token));
    ASSERT_TRUE(updated.ok());
    EXPECT_TRUE(std::any_of(updated.value->tasks.begin(), updated.value->tasks.end(),
                            [](const auto &t) { return t.title == QStringLiteral("Перезвонить завтра"); }));
    EXPECT_EQ(updated.value->comments.first().text, QStringLiteral("Ждёт рассрочку"));

    const auto prompt = await(Api::advicePrompt(clientId, token));
    ASSERT_TRUE(prompt.ok()) << prompt.errorText.toStdString();
    EXPECT_FALSE(prompt.value->user.isEmpty());
    const QString answer = QStringLiteral(
        R"({"summary":"Позвонить","opportunities":[{"title":"Заявка"}],"product":{},"message":{"channel":"max","text":"Привет"},"warnings":["Проверь"]})");
    const auto saved = await(Api::adviceLocalSubmit(clientId, answer, QStringLiteral("sonnet"), token));
    ASSERT_TRUE(saved.ok()) << saved.errorText.toStdString();
    EXPECT_TRUE(saved.value->contains("id"));
    EXPECT_EQ(saved.value->value("summary").toString(), QStringLiteral("Позвонить"));
    // The answer had opportunities at its top level; the saved record returns them under dossier,
    // while summary and message stay at the top.
    EXPECT_EQ(saved.value->value("dossier").toObject().value("opportunities").toArray().size(), 1);
    EXPECT_TRUE(saved.value->value("product").toObject().isEmpty());
    EXPECT_EQ(saved.value->value("message").toObject().value("channel").toString(), QStringLiteral("max"));
    EXPECT_EQ(saved.value->value("model").toString(), QStringLiteral("sonnet"));
    const auto prose = await(Api::adviceLocalSubmit(clientId, QStringLiteral("1. Позвонить"), QStringLiteral("sonnet"), token));
    EXPECT_EQ(prose.errorText, QStringLiteral("Ответ модели — не JSON-объект"));
    // A blank answer is not JSON either, so getting its own message means blankness is judged
    // before the text is parsed.
    const auto empty = await(Api::adviceLocalSubmit(clientId, QStringLiteral(" "), QStringLiteral("sonnet"), token));
    EXPECT_EQ(empty.errorText, QStringLiteral("Пустой разбор"));
}
