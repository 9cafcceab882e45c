// The sheet and the overlay page as the window makes them, through the registry.
#include "localai/ClientDetailView.h"
#include "localai/ClientEducationView.h"
#include "nav/Navigator.h"
#include "nav/SectionRegistry.h"
#include "nav/UserDefaults.h"
#include "nav/ViewState.h"
#include "shell/Session.h"

#include "Await.h"
#include "StubServer.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stands in for the window's navigator and logs the calls the test cares about as a name, plus an
// id where there is one. The overrides with empty bodies leave no trace, so a call to one of them
// would not show up in the comparisons.
class RecordingNavigator : public Nav::Navigator {
public:
    QStringList calls;
    Nav::Section currentSection() const override { return Nav::Section::learning; }
    std::optional<QString> openClientId() const override { return std::nullopt; }
    void showSection(Nav::Section) override {}
    void openClient(const Models::AdminClient &c) override { calls << "openClient " + c.id; }
    void openDeal(const QString &) override {}
    void openThread(const QString &id) override { calls << "openThread " + id; }
    void openEducation(const Models::LearningStudent &) override {}
    void openClientFromStudent(const Models::LearningStudent &s) override { calls << "openClientFromStudent " + s.id; }
    void back() override { calls << "back"; }
    void showPayment(const Models::AdminPayment &) override {}
    void showUnpaid(const Models::AdminUnpaidItem &) override {}
    void showRobotStatus(const Nav::RobotStatusItem &) override {}
    void closeSheet() override { calls << "closeSheet"; }
    std::optional<QString> clientSelection() const override { return std::nullopt; }
    void setClientSelection(const std::optional<QString> &) override {}
};

} // namespace

TEST(LocalAIRegister, SheetAndOverlayComeFromTheRegistry)
{
    // The stub becomes current before any widget exists, because the education page's request is
    // later looked up in its log.
    TestSupport::StubServer stub;
    stub.makeCurrent();
    Session session;
    session.setToken(QStringLiteral("tk"));
    RecordingNavigator nav;
    Nav::MemoryDefaults defaults;
    Nav::ViewStates states{defaults};
    // The widgets below are declared after the session, navigator and view states, so they are
    // destroyed first and do not outlive what the context was built from.
    const Nav::SectionContext context{session, nav, defaults, states, nullptr};
    Nav::SectionRegistry &registry = Nav::SectionRegistry::shared();

    Nav::SheetRequest sheetRequest;
    sheetRequest.kind = Nav::Sheet::clientDetail;
    EXPECT_EQ(registry.createSheet(sheetRequest, context), nullptr) << "no client, no sheet";
    Models::AdminClient client;
    client.id = QStringLiteral("c1");
    sheetRequest.client = client;
    // The factory hands back a raw pointer, and the test takes ownership of it. The same request
    // that gave null without a client now gives a sheet.
    std::unique_ptr<QWidget> sheet(registry.createSheet(sheetRequest, context));
    ASSERT_TRUE(qobject_cast<LocalAI::ClientDetailView *>(sheet.get()));
    sheet->findChild<QPushButton *>(QStringLiteral("closeSheet"))->click();
    // Checked straight after the click with no event loop in between, so the button must reach the
    // navigator synchronously.
    EXPECT_EQ(nav.calls, QStringList{"closeSheet"});

    // Both halves share one log; without this the sheet's entry would precede the page's two.
    nav.calls.clear();
    Nav::OverlayRequest overlay;
    overlay.kind = Nav::Overlay::education;
    Models::LearningStudent student;
    student.id = QStringLiteral("s7");
    student.name = QStringLiteral("Анна");
    overlay.student = student;
    std::unique_ptr<QWidget> page(registry.createOverlay(overlay, context));
    auto *education = qobject_cast<LocalAI::ClientEducationView *>(page.get());
    ASSERT_TRUE(education);
    education->findChild<QPushButton *>(QStringLiteral("back"))->click();
    education->nameButton()->click();
    EXPECT_EQ(nav.calls, (QStringList{"back", "openClientFromStudent s7"}));
    // The page asked the service with the signed-in user's token.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return !stub.requestsTo("/api/crm/clients/s7/courses-summary").isEmpty(); }));
    // The request leaves asynchronously, hence the wait above. That wait is an assertion because
    // indexing an empty list here would be invalid.
    EXPECT_EQ(stub.requestsTo("/api/crm/clients/s7/courses-summary")[0].header("authorization"), QByteArray("Bearer tk"));
}
