// The window builds every section, overlay page and sheet through the
// section registry: each section shows its own page, a section registered
// from outside the window appears without the window knowing it, and
// overlays and sheets use their registered widgets.
#include "Await.h"
#include "DashboardWindow.h"
#include "TestSession.h"
#include "nav/SectionRegistry.h"
#include "window/DashboardView.h"
#include "window/Overlays.h"
#include "window/SectionRouter.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using Nav::Section;

namespace {

// Gives a test a visible 1280×800 dashboard on a test session. Members are destroyed in reverse
// order, so the view goes before the defaults and the session it was built with.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = shownDashboard(ts.session(), defaults, QSize(1280, 800));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    }

    TestSession ts;
    Nav::MemoryDefaults defaults;
    std::unique_ptr<Window::DashboardView> view;
};

// Every label text under a widget, for telling one page's content from another's.
QStringList texts(const QWidget *w)
{
    // The search is recursive but covers descendants alone: if the widget is itself a label, its
    // own text is not in the list.
    QStringList out;
    for (const QLabel *l : w->findChildren<QLabel *>())
        out << l->text();
    return out;
}

} // namespace

TEST_F(Registry, EverySectionShowsItsOwnPage)
{
    // Collects the page pointers, so that a widget returned for two sections is noticed.
    QSet<QWidget *> seen;
    for (Section s : Nav::allSections) {
        // The section is selected before its page is asked for, because sectionWidget can give
        // null, as the inner loop below allows for.
        view->setSection(s);
        QWidget *page = view->sectionWidget(s);
        ASSERT_NE(page, nullptr) << Nav::sectionTitle(s).toStdString();
        EXPECT_TRUE(page->isVisible()) << Nav::sectionTitle(s).toStdString();
        // The page carries its section's title in a dynamic property, which ties the widget to the
        // section whatever its class is.
        EXPECT_EQ(page->property("lumeraSection").toString(), Nav::sectionTitle(s));
        EXPECT_FALSE(seen.contains(page)) << "a page shared by two sections: " << Nav::sectionTitle(s).toStdString();
        seen.insert(page);
        // A page is either the section's registered screen or its own empty page, never another's.
        if (auto *empty = qobject_cast<Window::EmptySectionPage *>(page)) {
            // The two branches together demand that an empty page appears exactly when the
            // registry has no factory for the section.
            EXPECT_FALSE(Nav::SectionRegistry::shared().hasSection(s)) << Nav::sectionTitle(s).toStdString();
            EXPECT_EQ(empty->section(), s);
            EXPECT_EQ(empty->accessibleName(), Nav::sectionTitle(s));
        } else {
            EXPECT_TRUE(Nav::SectionRegistry::shared().hasSection(s)) << Nav::sectionTitle(s).toStdString();
        }
        if (s != Section::clients) {
            // This hint about clicking a row to open a client card marks the clients page. Finding
            // it elsewhere would mean that clients content is shown under another section.
            EXPECT_FALSE(texts(page).contains(QStringLiteral("Клик по строке — карточка клиента с таймлайном.")))
                << Nav::sectionTitle(s).toStdString();
        }
        // With the current page visible and the others that exist hidden, a switch must also hide
        // the page it leaves.
        for (Section other : Nav::allSections) {
            if (other != s && view->sectionWidget(other)) {
                EXPECT_FALSE(view->sectionWidget(other)->isVisible());
            }
        }
    }
    // The set drops duplicates, so this is the number of distinct pages. Adding or removing a
    // section changes it, and the number here has to follow.
    EXPECT_EQ(seen.size(), 16);
}

TEST(SectionRegistryTest, ASectionRegisteredFromOutsideTheWindowAppears)
{
    TestSession ts;
    Nav::MemoryDefaults defaults;
    // The registry is one shared object, so a factory left in it would also reach tests that run
    // later in the same process.
    Nav::SectionRegistry &registry = Nav::SectionRegistry::shared();
    // Whatever the program registered is put back afterwards.
    const Nav::SectionFactory oldSection = registry.sectionFactory(Section::robots);
    const Nav::OverlayFactory oldOverlay = registry.overlayFactory(Nav::Overlay::deal);
    const Nav::SheetFactory oldSheet = registry.sheetFactory(Nav::Sheet::payment);
    const Nav::SheetFactory oldDetail = registry.sheetFactory(Nav::Sheet::clientDetail);
    // The factory dereferences r.client, so a request of this kind must carry a client, as the one
    // built below does.
    registry.registerSheet(Nav::Sheet::clientDetail, [](const Nav::SectionContext &c, const Nav::SheetRequest &r) -> QWidget * {
        auto *sheet = new QLabel(r.client->firstName.value_or(QString()), c.parent);
        sheet->setObjectName(QStringLiteral("plantedDetail"));
        return sheet;
    });
    // Filled in when the robots page is built. It points into the window, so it may be used only
    // while that window lives.
    Nav::Navigator *given = nullptr;
    // The new label gets the context's parent, and Qt's parent-child ownership then deletes it.
    registry.registerSection(Section::robots, [&given](const Nav::SectionContext &c) -> QWidget * {
        given = &c.navigator;
        auto *page = new QLabel(QStringLiteral("Консоль робота"), c.parent);
        page->setObjectName(QStringLiteral("planted"));
        return page;
    });
    registry.registerOverlay(Nav::Overlay::deal, [](const Nav::SectionContext &c, const Nav::OverlayRequest &r) -> QWidget * {
        auto *page = new QLabel(QStringLiteral("Сделка ") + r.dealId, c.parent);
        page->setObjectName(QStringLiteral("plantedDeal"));
        return page;
    });
    // Here the payment must be set in the request. showPayment below supplies it.
    registry.registerSheet(Nav::Sheet::payment, [](const Nav::SectionContext &c, const Nav::SheetRequest &r) -> QWidget * {
        auto *sheet = new QLabel(r.payment->clientName, c.parent);
        sheet->setObjectName(QStringLiteral("plantedSheet"));
        return sheet;
    });

    Window::DashboardOptions options;
    options.defaults = &defaults;
    options.backend = std::make_shared<NoServer>();
    {
        // The inner block destroys the window, and with it the planted widgets, before their
        // factories are removed from the registry.
        Window::DashboardView view(ts.session(), options);
        view.resize(1200, 800);
        view.show();
        view.setSection(Section::robots);
        // The cast gives null for a page of another class, so a built-in page that is not a label
        // would stop the test here.
        auto *page = qobject_cast<QLabel *>(view.sectionWidget(Section::robots));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->objectName(), QStringLiteral("planted"));
        // Comparing addresses shows that the page received this window's own navigator and not a
        // copy.
        EXPECT_EQ(given, &view.navigator());

        // The page navigates through what it was given.
        given->openDeal(QStringLiteral("D-7"));
        // The overlay is read back from the window, which shows that a call made through the
        // page's navigator reached the planted overlay factory with its deal id.
        auto *deal = qobject_cast<QLabel *>(view.overlayPageWidget());
        ASSERT_NE(deal, nullptr);
        EXPECT_EQ(deal->text(), QStringLiteral("Сделка D-7"));
        given->back();
        // Going back leaves no overlay page at all, rather than a hidden one still reported.
        EXPECT_EQ(view.overlayPageWidget(), nullptr);

        Models::AdminPayment p;
        p.id = QStringLiteral("p1");
        p.clientName = QStringLiteral("Анна");
        given->showPayment(p);
        ASSERT_NE(view.sheetHost()->content(), nullptr);
        // The object name tells which factory built the content: plantedSheet for the payment,
        // plantedDetail for the client.
        EXPECT_EQ(view.sheetHost()->content()->objectName(), QStringLiteral("plantedSheet"));
        // Any other kind goes through the same request and replaces the open sheet.
        Nav::SheetRequest detail;
        detail.kind = Nav::Sheet::clientDetail;
        // The optional has to hold a client before the lines below may write through it.
        detail.client = Models::AdminClient();
        detail.client->id = QStringLiteral("c1");
        detail.client->firstName = QStringLiteral("Вера");
        detail.id = QStringLiteral("c1");
        given->showSheet(detail);
        ASSERT_NE(view.sheetHost()->content(), nullptr);
        EXPECT_EQ(view.sheetHost()->content()->objectName(), QStringLiteral("plantedDetail"));
        // Replacing the payment sheet must also clear the payment kept in the navigation state, or
        // that state would still describe a sheet no longer shown.
        EXPECT_FALSE(view.navigation().paymentDetail.has_value());
        given->closeSheet();
        // An empty key is how the host reports that no sheet is open.
        EXPECT_TRUE(view.sheetHost()->currentKey().isEmpty());
    }
    // The planted factories are all removed first. An old factory that was empty means nothing was
    // registered there, so that entry stays unregistered instead of receiving an empty function.
    registry.unregisterSection(Section::robots);
    registry.unregisterSheet(Nav::Sheet::clientDetail);
    registry.unregisterOverlay(Nav::Overlay::deal);
    registry.unregisterSheet(Nav::Sheet::payment);
    if (oldSection)
        registry.registerSection(Section::robots, oldSection);
    if (oldOverlay)
        registry.registerOverlay(Nav::Overlay::deal, oldOverlay);
    if (oldSheet)
        registry.registerSheet(Nav::Sheet::payment, oldSheet);
    if (oldDetail)
        registry.registerSheet(Nav::Sheet::clientDetail, oldDetail);
}
