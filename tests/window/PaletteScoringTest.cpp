// The palette's search: folding, the score tables, phone matching, the
// groups with their caps and order, and the server hits beside the clients.
#include "Fixtures.h"
#include "TestSession.h"
#include "base/TextFold.h"
#include "inbox/ThreadListModel.h"
#include "window/PaletteModel.h"

#include <gtest/gtest.h>

using namespace Window;
using namespace Window::PaletteScoring;
using namespace TestSupport;

namespace {

QStringList titles(const QList<PaletteGroup> &groups)
{
    QStringList out;
    for (const PaletteGroup &g : groups)
        out << g.title;
    return out;
}

// Returns a pointer into the caller's list, or null when no group has the title. It is valid only
// while that list lives unchanged.
const PaletteGroup *group(const QList<PaletteGroup> &groups, const QString &title)
{
    for (const PaletteGroup &g : groups) {
        if (g.title == title)
            return &g;
    }
    return nullptr;
}

// Turns a missing group into an empty list, so an absent group fails the comparison instead of
// crashing the test.
QStringList ids(const PaletteGroup *g)
{
    QStringList out;
    if (g) {
        for (const PaletteHit &h : g->hits)
            out << h.id;
    }
    return out;
}

Api::SearchHitServer serverHit(const QString &id, const QString &type, const QString &title,
                               const QString &href = QStringLiteral("/admin/x"))
{
    return Api::SearchHitServer{id, type, title, QStringLiteral("sub"), href};
}

} // namespace

// Folding works on letters and their marks: a precomposed letter and the same letter with a
// combining mark both lose the mark, й becomes и, while ß and the no-break space come through
// unchanged.
TEST(TextFold, FoldsCaseDiacriticsAndYo)
{
    struct Case {
        const char16_t *text;
        const char16_t *folded;
    } cases[] = {
        {u"Ёлка", u"елка"},
        {u"ЁЛКА", u"елка"},
        {u"Алёна", u"алена"},
        {u"Café Crème", u"cafe creme"},
        {u"ÅNGSTRÖM", u"angstrom"},
        {u"Йога", u"иога"},
        {u"Анна\u00a0Петрова", u"анна\u00a0петрова"},
        {u"e\u0301", u"e"},
        {u"ß", u"ß"},
        {u"", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Lumera::foldForSearch(QString::fromUtf16(c.text)), QString::fromUtf16(c.folded))
            << QString::fromUtf16(c.text).toStdString();
}

// Trimming touches only the two ends and takes Unicode space separators such as U+00A0 and U+2009
// along with plain spaces and tabs, but a newline stops it.
TEST(TextFold, TrimsSpacesAndTabsOnly)
{
    EXPECT_EQ(Lumera::trimSpacesAndTabs(u" \t\u00a0\u2009анна \t"), QStringLiteral("анна"));
    EXPECT_EQ(Lumera::trimSpacesAndTabs(u"\nанна\n"), QStringLiteral("\nанна\n"));
    EXPECT_EQ(Lumera::trimSpacesAndTabs(u" \t "), QString());
}

// The tiers, highest first: 1000 for equality after folding, 600 when the whole text begins with
// the query, 500 when a single word does, 300 for a match elsewhere, 0 for none. The highest that
// fits wins: анна starts both the text Анна Петрова and a word in it, and scores 600.
TEST(PaletteScore, Table)
{
    struct Case {
        const char16_t *text;
        const char16_t *query;
        double score;
    } cases[] = {
        {u"Анна Петрова", u"анна петрова", 1000},
        {u"Алёна Смирнова", u"алена смирнова", 1000}, // "е" for "ё"
        {u"Алена", u"АЛЁНА", 1000},
        {u"Café", u"CAFE", 1000},
        {u"Анна Петрова", u"анна", 600},
        {u"Анна Петрова", u"АН", 600},
        {u"Анна Петрова", u"пет", 500},  // the surname's start
        {u"Анна  Петрова", u"петрова", 500}, // empty pieces are dropped
        {u"Анна Петрова", u"етров", 300}, // inside a word
        {u"Анна Петрова", u"а п", 300},
        {u"Мария Анна Петрова", u"анна пет", 300}, // no single word begins with it
        {u"Анна\u00a0Петрова", u"петрова", 300},   // only U+0020 parts words
        {u"Анна Петрова", u"ольга", 0},
        {u"", u"а", 0},
        {u"Анна", u"\u0301", 0}, // nothing left after folding
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString query = QString::fromUtf16(c.query);
        EXPECT_EQ(score(text, query), c.score) << text.toStdString() << " / " << query.toStdString();
    }
}

TEST(PaletteScore, PhoneTable)
{
    // Reduced to digits this is 79161234567. The query is reduced the same way and searched as a
    // substring: 916-123 becomes 916123 and is found at the second digit.
    const QString phone = QStringLiteral("+7 (916) 123-45-67");
    struct Case {
        std::optional<QString> phone;
        const char16_t *query;
        // 550 puts a phone match between a text that begins with the query (600) and a word that
        // does (500).
        double score;
    } cases[] = {
        {phone, u"123", 550},
        {phone, u"916-123", 550},
        {phone, u"анна 4567", 550}, // the letters play no part
        {phone, u"8 916 123", 0},   // 8916123 is not among 79161234567
        {phone, u"12", 0},          // two digits never match
        {phone, u"67", 0},
        {phone, u"999", 0},
        {std::nullopt, u"123", 0},
        {QString(), u"123", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(phoneScore(c.phone, QString::fromUtf16(c.query)), c.score)
            << c.phone.value_or(QStringLiteral("nil")).toStdString() << " / "
            << QString::fromUtf16(c.query).toStdString();
}

// Characters that Unicode classes as numbers are kept, beyond 0 to 9: a fraction, a superscript
// and an Arabic-Indic digit survive, while letters and punctuation go.
TEST(PaletteScore, DigitsKeepUnicodeNumbers)
{
    EXPECT_EQ(digits(QStringLiteral("+7 (916) 12-34")), QStringLiteral("79161234"));
    EXPECT_EQ(digits(QStringLiteral("a½b²c٣")), QStringLiteral("½²٣"));
    EXPECT_EQ(digits(QStringLiteral("нет цифр")), QString());
}

TEST(PaletteScore, IconForServer)
{
    // The type is matched exactly, including case: Deal misses the entry for deal and gets the
    // magnifying glass, the fallback that client and an empty type get too.
    const std::pair<const char *, const char *> table[] = {
        {"deal", "briefcase.fill"},
        {"lead", "person.crop.circle.badge.plus"},
        {"rawLead", "person.crop.circle.badge.plus"},
        {"payment", "creditcard.fill"},
        {"message", "bubble.left.fill"},
        {"client", "magnifyingglass"},
        {"Deal", "magnifyingglass"},
        {"", "magnifyingglass"},
    };
    for (const auto &[type, icon] : table)
        EXPECT_EQ(iconForServer(QLatin1String(type)), QLatin1String(icon)) << type;
}

TEST(PaletteGroups, EmptyOrBlankQueryListsEverySection)
{
    PaletteIndex index;
    index.setClients({makeClient("c1", "Анна", "Петрова")});
    for (const QString &q : {QString(), QStringLiteral("  \t ")}) {
        // Both a client and a server hit are available here, and a blank query still has to list
        // neither.
        const QList<PaletteGroup> groups = index.sections(q, {serverHit("s1", "deal", "Сделка")});
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0].title, QStringLiteral("Разделы"));
        ASSERT_EQ(groups[0].hits.size(), 16);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(groups[0].hits[i].section, allSections[size_t(i)]);
            EXPECT_EQ(groups[0].hits[i].id, QStringLiteral("s:") + sectionTitle(allSections[size_t(i)]));
            EXPECT_EQ(groups[0].hits[i].subtitle, QStringLiteral("Раздел"));
            EXPECT_EQ(groups[0].hits[i].score, 0);
        }
    }
}

TEST(PaletteGroups, ClientsSortedByScoreThenListOrderAndCappedAtSix)
{
    PaletteIndex index;
    QList<Models::AdminClient> clients;
    // The query sits inside the surname, so this client scores lowest although it stands first in
    // the list.
    clients << makeClient("inside", "Светлана", "Ипетрова"); // 300
    for (int i = 1; i <= 7; ++i)
        clients << makeClient(QStringLiteral("same%1").arg(i), QStringLiteral("Мария"), QStringLiteral("Петрова"));
    // Added last but ranked first by its 600. It would be lost if the cap of six were applied
    // before sorting.
    clients << makeClient("first", "Петра", std::nullopt); // 600
    index.setClients(clients);

    const QList<PaletteGroup> groups = index.sections(QStringLiteral("пет"), {});
    // Nine clients match. After the 600 come seven at 500 in list order, of which five fit; same6,
    // same7 and the 300 are cut.
    EXPECT_EQ(ids(group(groups, "Клиенты")),
              (QStringList{"c:first", "c:same1", "c:same2", "c:same3", "c:same4", "c:same5"}));
    EXPECT_EQ(group(groups, "Клиенты")->hits[0].score, 600);
    EXPECT_EQ(group(groups, "Клиенты")->hits[1].score, 500);
}

TEST(PaletteGroups, CapsOfDialogsPaymentsAndUnpaid)
{
    PaletteIndex index;
    QList<Models::AdminChatThread> threads;
    QList<Models::AdminPayment> payments;
    QList<Models::AdminUnpaidItem> unpaid;
    // Each name begins with the query, so ten equal scores of 600 compete in each group and list
    // order alone decides which survive: four dialogs, three payments, three unpaid items.
    for (int i = 0; i < 10; ++i) {
        threads << makeThread(QStringLiteral("t%1").arg(i), QStringLiteral("Ольга %1").arg(i), QString());
        payments << makePayment(QStringLiteral("p%1").arg(i), QStringLiteral("Ольга %1").arg(i), std::nullopt, 100);
        unpaid << makeUnpaid(QStringLiteral("u%1").arg(i), QStringLiteral("Ольга %1").arg(i), std::nullopt);
    }
    index.setThreads(threads);
    index.setPayments(payments);
    index.setUnpaid(unpaid);
    const QList<PaletteGroup> groups = index.sections(QStringLiteral("ольга"), {});
    EXPECT_EQ(titles(groups), (QStringList{"Диалоги", "Оплаты", "Не оплачено"}));
    EXPECT_EQ(ids(group(groups, "Диалоги")), (QStringList{"d:t0", "d:t1", "d:t2", "d:t3"}));
    EXPECT_EQ(ids(group(groups, "Оплаты")), (QStringList{"p:p0", "p:p1", "p:p2"}));
    EXPECT_EQ(ids(group(groups, "Не оплачено")), (QStringList{"u:u0", "u:u1", "u:u2"}));
}

TEST(PaletteGroups, DialogsMatchTheLastMessageToo)
{
    PaletteIndex index;
    index.setThreads({makeThread("t1", "Ирина", "Когда начнётся курс?"), makeThread("t2", "Курсова Ира", "Спасибо")});
    const QList<PaletteGroup> groups = index.sections(QStringLiteral("курс"), {});
    // The name that begins with the query (600) before the message that holds it as a word (500).
    EXPECT_EQ(ids(group(groups, "Диалоги")), (QStringList{"d:t2", "d:t1"}));
}

TEST(PaletteGroups, ThreeDigitsFindEverySourceByPhoneTwoDigitsNone)
{
    PaletteIndex index;
    index.setClients({makeClient("c1", "Анна", "Петрова", QStringLiteral("+7 (916) 555-12-34"))});
    index.setPayments({makePayment("p1", "Анна П.", std::nullopt, 5000, QStringLiteral("8-916-555-12-34"))});
    index.setUnpaid({makeUnpaid("u1", "Анна", std::nullopt, "lead", QStringLiteral("+79165551234"))});

    const QList<PaletteGroup> found = index.sections(QStringLiteral("555"), {});
    EXPECT_EQ(titles(found), (QStringList{"Клиенты", "Оплаты", "Не оплачено"}));
    EXPECT_EQ(found[0].hits[0].score, 550);

    const QList<PaletteGroup> two = index.sections(QStringLiteral("55"), {});
    // Two digits are too few for a phone match, and no name or section title holds 55, so even the
    // sections group is absent: groups without hits are not returned.
    EXPECT_TRUE(two.isEmpty());
}

TEST(PaletteGroups, ClientEmailScores)
{
    PaletteIndex index;
    // The address starts with olga after folding, which is enough without a name. The second
    // client is Cyrillic, and folding does not transliterate, so it must not match.
    index.setClients({makeClient("c1", "", std::nullopt, std::nullopt, QStringLiteral("olga.m@mail.ru")),
                      makeClient("c2", "Ольга", std::nullopt)});
    const QList<PaletteGroup> groups = index.sections(QStringLiteral("OLGA"), {});
    EXPECT_EQ(ids(group(groups, "Клиенты")), (QStringList{"c:c1"}));
}

TEST(PaletteGroups, SectionsComeLastInCaseOrderWhateverTheirScores)
{
    PaletteIndex index;
    index.setClients({makeClient("c1", "Продажина", "Мария")});
    const QList<PaletteGroup> groups = index.sections(QStringLiteral("продажи"), {});
    ASSERT_EQ(titles(groups), (QStringList{"Клиенты", "Разделы"}));
    EXPECT_EQ(groups[0].hits[0].score, 600);
    // The title equals the query, hence 1000, yet the group stays behind clients at 600: group
    // order does not depend on scores.
    EXPECT_EQ(groups[1].hits[0].score, 1000);
    EXPECT_EQ(groups[1].hits[0].section, Section::sales);

    // Several sections keep the case order.
    const QList<PaletteGroup> o = index.sections(QStringLiteral("о"), {});
    // Комментарии only contains the letter (300) and still stands before Оплаты, which begins with
    // it (600), so sections are not sorted by score.
    QStringList sections;
    for (const PaletteHit &h : group(o, "Разделы")->hits)
        sections << h.title;
    EXPECT_EQ(sections, (QStringList{"Общение", "Комментарии", "Продажи", "Оплаты", "Обучение", "Воронка", "Роботы"}));
}

TEST(PaletteGroups, ServerHitsDropListedClientsAndStopAtTwelve)
{
    PaletteIndex index;
    index.setClients({makeClient("c1", "Алёна", "Петрова"), makeClient("c2", "Анна", "Петрова")});

    QList<Api::SearchHitServer> hits;
    hits << serverHit("client:1", "client", "АЛЕНА ПЕТРОВА"); // the listed Алёна: dropped
    hits << serverHit("lead:1", "lead", "Алёна Петрова");     // not a client hit: stays
    hits << serverHit("client:2", "client", "Ольга Новая");   // not listed: stays
    hits << serverHit("client:3", "client", "Анна Петрова");  // listed: dropped
    // Sixteen more hits make twenty in all. The first twelve are the four above and deal:4 to
    // deal:11; taking away client:1 and client:3 leaves ten, with deal:11 last.
    for (int i = 4; i < 20; ++i)
        hits << serverHit(QStringLiteral("deal:%1").arg(i), "deal", QStringLiteral("Сделка %1").arg(i));

    const QList<PaletteGroup> groups = index.sections(QStringLiteral("петрова"), hits);
    ASSERT_EQ(titles(groups), (QStringList{"Клиенты", "Ещё (сервер)"}));
    const PaletteGroup *server = group(groups, "Ещё (сервер)");
    // The first 12 entries, less the two duplicates; later entries never fill their places.
    ASSERT_EQ(server->hits.size(), 10);
    EXPECT_EQ(server->hits[0].id, QStringLiteral("srv:lead:1"));
    EXPECT_EQ(server->hits[1].id, QStringLiteral("srv:client:2"));
    EXPECT_EQ(server->hits.last().id, QStringLiteral("srv:deal:11"));
    // Server hits get a flat 200 and are not matched against the query again: Ольга Новая stays
    // though it does not contain петрова.
    EXPECT_EQ(server->hits[0].score, 200);
    EXPECT_EQ(server->hits[0].icon, QStringLiteral("person.crop.circle.badge.plus"));
    EXPECT_EQ(server->hits[0].serverHref, QStringLiteral("/admin/x"));
}

TEST(PaletteGroups, ServerClientDroppedOnlyWhenAmongTheSixShown)
{
    PaletteIndex index;
    QList<Models::AdminClient> clients;
    // Six equal names fill the visible places; with the same 600, the client added after them
    // loses on list order.
    for (int i = 1; i <= 6; ++i)
        clients << makeClient(QStringLiteral("a%1").arg(i), QStringLiteral("Ира"), QStringLiteral("Иванова"));
    clients << makeClient("late", "Ира", "Иванова-Смит"); // 7th with an equal score: not shown
    index.setClients(clients);
    const QList<PaletteGroup> groups =
        index.sections(QStringLiteral("ира"), {serverHit("client:9", "client", "Ира Иванова-Смит")});
    // Duplicates are judged against the clients shown, not the whole collection, so someone cut by
    // the cap can still be reached through the server hit.
    EXPECT_EQ(ids(group(groups, "Ещё (сервер)")), (QStringList{"srv:client:9"}));
}

TEST(PaletteGroups, HitTextsAndPayloads)
{
    PaletteIndex index;
    Models::AdminClient client = makeClient("c1", "Анна", "Петрова", QStringLiteral("+7 900"), QStringLiteral("a@b.ru"));
    // A set ltv adds the LTV part to the subtitle and makes the dereference of ltvFormatted()
    // below valid.
    client.ltv = 10000;
    index.setClients({client});
    index.setThreads({makeThread("t1", "Анна П.", QString(), Models::AdminChatChannel::tg)});
    const Models::AdminPayment payment = makePayment("p1", "Анна Петрова", std::nullopt, 12900);
    index.setPayments({payment});
    index.setUnpaid({makeUnpaid("u1", "Анна Петрова", std::nullopt, "lead")});

    const QList<PaletteGroup> groups = index.sections(QStringLiteral("анна"), {});
    ASSERT_EQ(titles(groups), (QStringList{"Клиенты", "Диалоги", "Оплаты", "Не оплачено"}));
    const PaletteHit &c = groups[0].hits[0];
    EXPECT_EQ(c.title, QStringLiteral("Анна Петрова"));
    EXPECT_EQ(c.subtitle, client.subtitle() + QStringLiteral(" · LTV ") + *client.ltvFormatted());
    EXPECT_EQ(c.client, client);
    EXPECT_EQ(c.kind, PaletteHit::Kind::client);
    const PaletteHit &d = groups[1].hits[0];
    EXPECT_EQ(d.subtitle, QStringLiteral("TG · "));
    EXPECT_EQ(d.threadId, QStringLiteral("t1"));
    EXPECT_EQ(d.tint.role, HitTint::Role::channel);
    const PaletteHit &p = groups[2].hits[0];
    EXPECT_EQ(p.subtitle, QStringLiteral("— · ") + payment.amountFormatted());
    EXPECT_EQ(p.payment, payment);
    const PaletteHit &u = groups[3].hits[0];
    EXPECT_EQ(u.subtitle, QStringLiteral("Зацепка · —"));
    EXPECT_EQ(u.tint.source, QStringLiteral("lead"));
}

TEST(PaletteGroups, FollowsTheCollectionsWhenTheyChange)
{
    PaletteIndex index;
    index.setClients({makeClient("c1", "Анна", "Петрова")});
    EXPECT_EQ(index.sections(QStringLiteral("анна"), {}).size(), 1);
    // setClients replaces the collection; a leftover c1 or its old folded text would still answer
    // to анна in the next check.
    index.setClients({makeClient("c2", "Ольга", "Новая")});
    EXPECT_TRUE(index.sections(QStringLiteral("анна"), {}).isEmpty());
    // The temporary list lives until the end of this statement, so ids() copies the strings before
    // the pointer from group() goes stale.
    EXPECT_EQ(ids(group(index.sections(QStringLiteral("ольга"), {}), "Клиенты")), (QStringList{"c:c2"}));
}

TEST(PaletteGroups, RowIndexIsTheFirstFlatHitWithTheSameId)
{
    PaletteIndex index;
    // Two clients share an id, so their hits share one too. They are not merged, which leaves
    // three flat hits, but lookup by id can reach only the first of the pair.
    index.setClients({makeClient("dup", "Анна", "А"), makeClient("dup", "Анна", "Б"), makeClient("x", "Анна", "В")});
    const QList<PaletteHit> flat = flatHits(index.sections(QStringLiteral("анна"), {}));
    ASSERT_EQ(flat.size(), 3);
    EXPECT_EQ(rowIndex(flat, flat[1].id), 0);
    EXPECT_EQ(rowIndex(flat, flat[2].id), 2);
    // An unknown id falls back to row 0, so the result alone does not tell it from a real first
    // row.
    EXPECT_EQ(rowIndex(flat, QStringLiteral("nope")), 0);
}

TEST(PaletteGroups, DialogTextsAreFoldedOnceForTheInboxAndThePalette)
{
    const QList<Models::AdminChatThread> threads{makeThread("t1", "Ирина Ёлкина", "Когда начнётся курс?"),
                                                 makeThread("t2", "Ольга", "Спасибо")};
    // The inbox model and the palette index are separate objects given the same threads, so equal
    // buffers later on mean that the folding is shared between them.
    Inbox::ThreadListModel inbox;
    inbox.setThreads(threads);
    PaletteIndex index;
    index.setThreads(threads);
    ASSERT_EQ(inbox.rowCount(), 2);
    for (int row = 0; row < inbox.rowCount(); ++row) {
        const QString id = inbox.threadAt(row).id;
        // The inbox may order its rows differently, so find the thread by id; threadFold counts in
        // the order passed to setThreads.
        const qsizetype at = id == QLatin1String("t1") ? 0 : 1;
        SCOPED_TRACE(id.toStdString());
        const Lumera::DialogFold &fold = index.threadFold(at);
        EXPECT_EQ(fold.folded, Lumera::foldForSearch(threads[at].clientName + u' ' + threads[at].lastSnippet));
        EXPECT_EQ(fold.foldedName(), Lumera::foldForSearch(threads[at].clientName));
        // One string held by both, not a copy each.
        EXPECT_EQ(inbox.searchText(row).constData(), fold.folded.constData());
    }

    // A dialog whose last message changed is folded again, for both.
    QList<Models::AdminChatThread> next = threads;
    next[1].lastSnippet = QStringLiteral("Ещё вопрос");
    inbox.setThreads(next);
    index.setThreads(next);
    const int row = inbox.threadAt(0).id == QLatin1String("t2") ? 0 : 1;
    EXPECT_EQ(inbox.searchText(row), QStringLiteral("ольга еще вопрос"));
    EXPECT_EQ(inbox.searchText(row).constData(), index.threadFold(1).folded.constData());
    // value(0) returns a default object when there is nothing at that place, so a missing group or
    // hit fails the comparison instead of reading out of range.
    EXPECT_EQ(index.sections(QStringLiteral("вопрос"), {}).value(0).hits.value(0).id, QStringLiteral("d:t2"));
}
