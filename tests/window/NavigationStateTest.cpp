// The window's navigation state: overlay precedence, what each page action
// does, section changes and the Session's requests.
#include "window/NavigationState.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Window;
using Models::AdminClient;
using Models::LearningStudent;

namespace {

AdminClient client(const QString &id)
{
    AdminClient c;
    c.id = id;
    c.firstName = QStringLiteral("Анна");
    return c;
}

LearningStudent student(const QString &id)
{
    LearningStudent s;
    s.id = id;
    s.name = QStringLiteral("Ольга Петрова");
    s.email = QStringLiteral("olga@example.org");
    s.phone = QStringLiteral("+79990001122");
    return s;
}

// The state a row must end in. Ids are compared even when their page is covered: for a client
// opened under deal d1 the page is deal, yet clientId must be c1.
struct Expect {
    OverlayPage page;
    Section section;
    std::optional<QString> dealId;
    std::optional<QString> clientId;
    std::optional<QString> studentId;
    std::optional<QString> selectThread = std::nullopt;
};

// One case of the table: setup shapes a fresh state, act performs the step under test and returns
// what it asks of the Session, and expect describes both results.
struct Row {
    const char *name;
    std::function<void(NavigationState &)> setup;
    std::function<SessionEffects(NavigationState &)> act;
    Expect expect;
};

// Gives navigation calls whose result is not needed the return type that act requires. f runs
// before this returns, so the rows' lambdas may capture n by reference; the empty effects match a
// row that expects no thread.
SessionEffects none(std::function<void()> f)
{
    f();
    return {};
}

// Starting points used by the rows.
void onPaymentsWithStudentClientDeal(NavigationState &n)
{
    // Fills the three overlay slots but leaves section alone: payments is where a new state
    // starts, and a test that sets inbox before or after this call keeps it.
    n.educationStudent = student(QStringLiteral("s1"));
    n.detailClient = client(QStringLiteral("c1"));
    n.detailDealId = QStringLiteral("d1");
}

} // namespace

// The rows fix the precedence deal over client over education. Closing or replacing a page on top
// must leave the ones beneath it in place, whereas a real change of section empties the three
// slots.
TEST(NavigationState, StateTable)
{
    const std::vector<Row> rows = {
        {"a section view opens a client", [](NavigationState &) {},
         [](NavigationState &n) { return none([&] { n.openClient(client("c1")); }); },
         {OverlayPage::client, Section::payments, {}, "c1", {}}},
        {"a client under an open deal stays hidden", [](NavigationState &n) { n.detailDealId = "d1"; },
         [](NavigationState &n) { return none([&] { n.openClient(client("c1")); }); },
         {OverlayPage::deal, Section::payments, "d1", "c1", {}}},
        {"the deals list opens a deal", [](NavigationState &) {},
         [](NavigationState &n) { return none([&] { n.openDeal("d1"); }); },
         {OverlayPage::deal, Section::payments, "d1", {}, {}}},
        {"the learning list opens an education page", [](NavigationState &) {},
         [](NavigationState &n) { return none([&] { n.openEducation(student("s1")); }); },
         {OverlayPage::education, Section::payments, {}, {}, "s1"}},
        {"education under a client card stays hidden", [](NavigationState &n) { n.detailClient = client("c1"); },
         [](NavigationState &n) { return none([&] { n.openEducation(student("s1")); }); },
         {OverlayPage::client, Section::payments, {}, "c1", "s1"}},
        {"deal back reveals the card", onPaymentsWithStudentClientDeal,
         [](NavigationState &n) { return none([&] { n.dealBack(); }); },
         {OverlayPage::client, Section::payments, {}, "c1", "s1"}},
        {"deal back without a card reveals the education page",
         [](NavigationState &n) {
             // With no card between them, closing d1 has to uncover s1.
             n.educationStudent = student("s1");
             n.detailDealId = "d1";
         },
         [](NavigationState &n) { return none([&] { n.dealBack(); }); },
         {OverlayPage::education, Section::payments, {}, {}, "s1"}},
        {"deal back alone reveals the section", [](NavigationState &n) { n.detailDealId = "d1"; },
         [](NavigationState &n) { return none([&] { n.dealBack(); }); },
         {OverlayPage::none, Section::payments, {}, {}, {}}},
        {"deal page opens its client, replacing the card", onPaymentsWithStudentClientDeal,
         [](NavigationState &n) { return none([&] { n.dealOpenClient(client("c2")); }); },
         {OverlayPage::client, Section::payments, {}, "c2", "s1"}},
        {"card back reveals the education page", onPaymentsWithStudentClientDeal,
         [](NavigationState &n) {
             // Drop the deal first, so that the card is the page in front when clientBack runs: c1
             // goes, s1 appears.
             n.detailDealId.reset();
             return none([&] { n.clientBack(); });
         },
         {OverlayPage::education, Section::payments, {}, {}, "s1"}},
        {"card opens a deal and keeps itself underneath", [](NavigationState &n) { n.detailClient = client("c1"); },
         [](NavigationState &n) { return none([&] { n.clientOpenDeal("d7"); }); },
         {OverlayPage::deal, Section::payments, "d7", "c1", {}}},
        {"card opens a dialog: inbox, everything closed", onPaymentsWithStudentClientDeal,
         [](NavigationState &n) { return n.clientOpenThread("ext:whatsapp:1"); },
         {OverlayPage::none, Section::inbox, {}, {}, {}, "ext:whatsapp:1"}},
        {"card opens a dialog while the inbox is current: only the card closes",
         [](NavigationState &n) {
             // Inbox is already current before the action, so opening t9 is no section change.
             // Compare the row above, where the same call starts from payments and also closes d1
             // and s1.
             n.section = Section::inbox;
             onPaymentsWithStudentClientDeal(n);
         },
         [](NavigationState &n) { return n.clientOpenThread("t9"); },
         {OverlayPage::deal, Section::inbox, "d1", {}, "s1", "t9"}},
        {"education back alone", [](NavigationState &n) { n.educationStudent = student("s1"); },
         [](NavigationState &n) { return none([&] { n.educationBack(); }); },
         {OverlayPage::none, Section::payments, {}, {}, {}}},
        {"education opens the client above itself", [](NavigationState &n) { n.educationStudent = student("s1"); },
         [](NavigationState &n) { return none([&] { n.educationOpenClient(); }); },
         {OverlayPage::client, Section::payments, {}, "s1", "s1"}},
        {"any section change closes all three", onPaymentsWithStudentClientDeal,
         [](NavigationState &n) { return none([&] { n.setSection(Section::deals); }); },
         {OverlayPage::none, Section::deals, {}, {}, {}}},
        {"choosing the current section closes nothing", onPaymentsWithStudentClientDeal,
         [](NavigationState &n) { return none([&] { n.setSection(Section::payments); }); },
         {OverlayPage::deal, Section::payments, "d1", "c1", "s1"}},
        {"palette section equal to the current one closes nothing", onPaymentsWithStudentClientDeal,
         [](NavigationState &n) { return none([&] { n.paletteSection(Section::payments); }); },
         {OverlayPage::deal, Section::payments, "d1", "c1", "s1"}},
        {"palette dialog from another section switches and closes pages", onPaymentsWithStudentClientDeal,
         [](NavigationState &n) { return n.paletteThread("t1"); },
         {OverlayPage::none, Section::inbox, {}, {}, {}, "t1"}},
        {"palette dialog with the inbox current leaves the pages",
         [](NavigationState &n) {
             // Unlike clientOpenThread, which closes the card even in the inbox, paletteThread has
             // to leave c1 open here.
             n.section = Section::inbox;
             n.detailClient = client("c1");
         },
         [](NavigationState &n) { return n.paletteThread("t1"); },
         {OverlayPage::client, Section::inbox, {}, "c1", {}, "t1"}},
        {"the palette opens a client", [](NavigationState &) {},
         [](NavigationState &n) { return none([&] { n.paletteClient(client("c5")); }); },
         {OverlayPage::client, Section::payments, {}, "c5", {}}},
        {"the learning list opens a client made from a student", [](NavigationState &) {},
         [](NavigationState &n) { return none([&] { n.openClientFromStudent(student("s3")); }); },
         {OverlayPage::client, Section::payments, {}, "s3", {}}},
        {"the unpaid sheet opens a client", [](NavigationState &) {},
         [](NavigationState &n) { return none([&] { n.unpaidSheetOpenClient(client("c8")); }); },
         {OverlayPage::client, Section::payments, {}, "c8", {}}},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new state for each row keeps one row's pages from leaking into the next; setup starts
        // from section payments with no overlay.
        NavigationState n;
        row.setup(n);
        const SessionEffects effects = row.act(n);
        EXPECT_EQ(n.overlayPage(), row.expect.page);
        EXPECT_EQ(n.section, row.expect.section);
        EXPECT_EQ(n.detailDealId, row.expect.dealId);
        // Reduce the stored client to an optional id, so a missing client and a wrong one both
        // show up as a plain mismatch and an empty optional is not dereferenced.
        EXPECT_EQ(n.detailClient ? std::optional(n.detailClient->id) : std::nullopt, row.expect.clientId);
        EXPECT_EQ(n.educationStudent ? std::optional(n.educationStudent->id) : std::nullopt, row.expect.studentId);
        EXPECT_EQ(effects.selectThreadId, row.expect.selectThread);
        // The sections underneath may take input only while no overlay is in front, so this is
        // derived from the expected page rather than listed per row.
        EXPECT_EQ(n.sectionStackInteractive(), row.expect.page == OverlayPage::none);
    }
}

// clientOpenDeal keeps the card in its slot, so the way back is deal d1, then card c1, then the
// section.
TEST(NavigationState, BackFromDealOpenedFromCardReturnsToThatCard)
{
    NavigationState n;
    n.openClient(client("c1"));
    n.clientOpenDeal("d1");
    ASSERT_EQ(n.overlayPage(), OverlayPage::deal);
    n.dealBack();
    // This must be an ASSERT: the next check dereferences detailClient, which is undefined if the
    // card is gone.
    ASSERT_EQ(n.overlayPage(), OverlayPage::client);
    EXPECT_EQ(n.detailClient->id, "c1");
    n.clientBack();
    EXPECT_EQ(n.overlayPage(), OverlayPage::none);
}

// There is one card slot. dealOpenClient closes d1 and overwrites c1 with c2, so a single
// clientBack reaches the section and c1 does not come back.
TEST(NavigationState, DealsOwnClientReplacesTheCardAndBackGoesToTheSection)
{
    NavigationState n;
    n.openClient(client("c1"));
    n.clientOpenDeal("d1");
    n.dealOpenClient(client("c2"));
    EXPECT_EQ(n.detailClient->id, "c2");
    n.clientBack();
    EXPECT_EQ(n.overlayPage(), OverlayPage::none);
}

TEST(NavigationState, ClientBackClearsTheTableSelection)
{
    NavigationState n;
    n.clientSelection = QStringLiteral("c1");
    n.openClient(client("c1"));
    n.clientBack();
    EXPECT_FALSE(n.clientSelection.has_value());
}

// The student's full name goes unsplit into firstName, which is why lastName must stay empty.
TEST(NavigationState, ClientFromStudentCarriesIdNamePhoneAndEmailOnly)
{
    const AdminClient c = clientFromStudent(student("s1"));
    EXPECT_EQ(c.id, "s1");
    EXPECT_EQ(c.firstName, QStringLiteral("Ольга Петрова"));
    EXPECT_EQ(c.phone, QStringLiteral("+79990001122"));
    EXPECT_EQ(c.email, QStringLiteral("olga@example.org"));
    EXPECT_FALSE(c.lastName || c.ltv || c.createdAt || c.coursesCount || c.unick || c.avatarUrl || c.tags
                 || c.customerStatus);
}

TEST(NavigationState, PendingDialogSwitchesToInboxAndClearsOnlyTheCard)
{
    NavigationState n;
    // Records that no request was waiting when the window appeared; t1 below then counts as a
    // change.
    n.windowShown(std::nullopt, std::nullopt);
    onPaymentsWithStudentClientDeal(n);
    n.section = Section::inbox; // already current: the section change closes nothing
    // NavigationState changes its own pages and returns the rest as instructions for the Session:
    // select t1, drop the pending request, reload the threads.
    const SessionEffects e = n.pendingThreadChanged(QStringLiteral("t1"));
    EXPECT_EQ(n.section, Section::inbox);
    EXPECT_FALSE(n.detailClient.has_value());
    EXPECT_EQ(n.detailDealId, QStringLiteral("d1"));
    EXPECT_EQ(n.educationStudent->id, "s1");
    EXPECT_EQ(e.selectThreadId, QStringLiteral("t1"));
    EXPECT_TRUE(e.clearPendingThread);
    EXPECT_TRUE(e.reloadThreads);
    EXPECT_FALSE(e.clearOpenClient);
}

TEST(NavigationState, PendingDialogFromAnotherSectionClosesEverything)
{
    NavigationState n;
    n.windowShown(std::nullopt, std::nullopt);
    onPaymentsWithStudentClientDeal(n);
    // Here the section really moves from payments to inbox, so d1 and s1 close too, which the
    // previous test keeps.
    n.pendingThreadChanged(QStringLiteral("t1"));
    EXPECT_EQ(n.section, Section::inbox);
    EXPECT_EQ(n.overlayPage(), OverlayPage::none);
}

TEST(NavigationState, PendingValuesPresentAtFirstShowWaitForAChange)
{
    NavigationState n;
    // t1 and c1 are taken as already seen. Reporting the same values again must move nothing and
    // return no effects, while t2 further down differs from the recorded t1 and is acted on.
    n.windowShown(QStringLiteral("t1"), QStringLiteral("c1"));
    EXPECT_TRUE(n.pendingThreadChanged(QStringLiteral("t1")).none());
    EXPECT_TRUE(n.openClientChanged(client("c1")).none());
    EXPECT_EQ(n.section, Section::payments);
    EXPECT_EQ(n.overlayPage(), OverlayPage::none);
    // A different value is acted on.
    EXPECT_EQ(n.pendingThreadChanged(QStringLiteral("t2")).selectThreadId, QStringLiteral("t2"));
}

TEST(NavigationState, ClearingARequestDoesNothingAndTheSameRequestWorksTwice)
{
    NavigationState n;
    n.windowShown(std::nullopt, std::nullopt);
    SessionEffects e = n.openClientChanged(client("c1"));
    EXPECT_TRUE(e.clearOpenClient);
    EXPECT_TRUE(n.openClientChanged(std::nullopt).none()); // the reset itself
    // Close the card first; otherwise the final check on c1 would pass with the card left over
    // from the first request.
    n.clientBack();
    e = n.openClientChanged(client("c1"));
    EXPECT_TRUE(e.clearOpenClient);
    EXPECT_EQ(n.detailClient->id, "c1");

    // The same cycle for threads: request, reset, equal request. The reset is a change too, but
    // must ask for nothing, or the clearing would answer itself.
    EXPECT_TRUE(n.pendingThreadChanged(QStringLiteral("t1")).clearPendingThread);
    EXPECT_TRUE(n.pendingThreadChanged(std::nullopt).none());
    EXPECT_TRUE(n.pendingThreadChanged(QStringLiteral("t1")).clearPendingThread);
}

TEST(NavigationState, AConsumedRequestCountsAsClearedEvenWithoutTheResetSignal)
{
    // A Session that does not report the reset must not block the next equal request.
    NavigationState n;
    n.windowShown(std::nullopt, std::nullopt);
    EXPECT_TRUE(n.pendingThreadChanged(QStringLiteral("t1")).clearPendingThread);
    // No nullopt comes between the two calls. Acting on the first t1 must itself forget the value,
    // unlike a value recorded by windowShown, which is compared and ignored.
    EXPECT_TRUE(n.pendingThreadChanged(QStringLiteral("t1")).clearPendingThread);
}

TEST(NavigationState, ClientRequestUnderAnOpenDealWaitsBeneathIt)
{
    NavigationState n;
    n.windowShown(std::nullopt, std::nullopt);
    n.openDeal(QStringLiteral("d1"));
    // The request is consumed at once although its card is covered: c1 goes into the card slot
    // under d1, and dealBack only uncovers it.
    const SessionEffects e = n.openClientChanged(client("c1"));
    EXPECT_TRUE(e.clearOpenClient);
    EXPECT_EQ(n.overlayPage(), OverlayPage::deal);
    n.dealBack();
    EXPECT_EQ(n.overlayPage(), OverlayPage::client);
}

TEST(NavigationState, VisitedSectionsGrowAndTheCurrentIsAlwaysInTheStack)
{
    NavigationState n;
    // Nothing counts as visited before stackShown, yet stackSections must already offer payments,
    // the current section.
    EXPECT_TRUE(n.visitedSections.isEmpty());
    EXPECT_TRUE(n.stackSections().contains(Section::payments));
    n.stackShown();
    n.setSection(Section::inbox);
    n.setSection(Section::payments);
    n.setSection(Section::atlas);
    // Returning to payments adds no second entry: the path payments, inbox, payments, atlas leaves
    // three sections.
    EXPECT_EQ(n.visitedSections, (QSet<Section>{Section::payments, Section::inbox, Section::atlas}));
}

TEST(NavigationState, SectionChangeShowsTheSidebarColumnAgain)
{
    NavigationState n;
    n.columnVisibility = ColumnVisibility::detailOnly;
    n.setSection(Section::payments); // same section: no change
    EXPECT_EQ(n.columnVisibility, ColumnVisibility::detailOnly);
    n.setSection(Section::clients);
    EXPECT_EQ(n.columnVisibility, ColumnVisibility::all);
}

// The payment sheet hands over to another page: it must close itself and set its target, here
// first the unpaid selection and then the client card.
TEST(NavigationState, SheetsAndPalette)
{
    NavigationState n;
    Models::AdminPayment p;
    p.id = QStringLiteral("p1");
    Models::AdminUnpaidItem u;
    u.id = QStringLiteral("u1");
    n.showPayment(p);
    n.paymentSheetOpenUnpaid(u);
    EXPECT_FALSE(n.paymentDetail.has_value());
    EXPECT_EQ(n.unpaidSelection->id, "u1");
    // Shown again because opening the unpaid item closed the sheet; without this the next check
    // for an empty paymentDetail would prove nothing.
    n.showPayment(p);
    n.paymentSheetOpenClient(client("c1"));
    EXPECT_FALSE(n.paymentDetail.has_value());
    EXPECT_EQ(n.detailClient->id, "c1");

    EXPECT_FALSE(n.paletteOpen);
    n.togglePalette();
    EXPECT_TRUE(n.paletteOpen);
    n.togglePalette();
    EXPECT_FALSE(n.paletteOpen);
}
