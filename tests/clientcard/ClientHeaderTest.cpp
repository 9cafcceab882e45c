// The client card header shows the flag of the client's phone country in the
// name line, 14 high, and nothing there without a phone of a known country;
// in the smallest window a name longer than its room ends in "…".
#include "Await.h"
#include "DashboardWindow.h"
#include "TestSession.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/ClientHeader.h"
#include "clientcard/ClientPageView.h"
#include "ui/Buttons.h"
#include "ui/FlagView.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using ClientCard::ClientCardStore;
using ClientCard::ClientHeader;

// Builds the header by itself to check the flag, and a whole dashboard window to check the name,
// because how much of a name fits depends on the room the real window leaves. Both tests find the
// name label by its object name "overlayTitle" and map widget positions into the header before
// comparing them. The header must be shown first, since a child of a hidden parent never counts as
// visible.
TEST(ClientHeaderFlag, ThePhoneCountryFlagSitsInTheNameLine)
{
    const struct {
        std::optional<QString> phone;
        std::optional<QString> code;
    } cases[] = {
        {QStringLiteral("+7 916 123-45-67"), QStringLiteral("ru")},
        {QStringLiteral("+380 44 123 4567"), QStringLiteral("ua")},
        {std::nullopt, std::nullopt},
        {QStringLiteral("нет"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.phone.value_or(QStringLiteral("(none)")).toStdString());
        Models::AdminClient client;
        client.id = QStringLiteral("c1");
        client.firstName = QStringLiteral("Анна");
        client.phone = c.phone;
        // Nothing here calls load(), so the flag has to come from the client handed to the store.
        ClientCardStore store(client, [] { return QStringLiteral("tk"); });
        ClientHeader header(store, [] {});
        header.resize(900, header.sizeHint().height());
        header.show();
        Ui::FlagView *flag = header.phoneFlag();
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->isVisible(), c.code.has_value());
        // Without a known country the flag widget still exists but stays hidden, so its code,
        // height and place are not checked.
        if (!c.code)
            continue;
        EXPECT_EQ(flag->code(), *c.code);
        EXPECT_EQ(flag->flagHeight(), 14);
        auto *name = header.findChild<QLabel *>(QStringLiteral("overlayTitle"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->text().startsWith(QStringLiteral("Анна"))) << name->text().toStdString();
        const QPoint nameAt = name->mapTo(&header, QPoint());
        const QPoint flagAt = flag->mapTo(&header, QPoint());
        // A label at x 10 and 100 wide covers pixels 10 to 109, so the flag may start at 110 at
        // the earliest.
        EXPECT_GT(flagAt.x(), nameAt.x() + name->width() - 1) << "after the name";
        // The flag and the label may differ in height, so the flag's middle decides whether it is
        // on the line, not its top edge.
        const int flagMiddle = flagAt.y() + flag->height() / 2;
        EXPECT_GE(flagMiddle, nameAt.y());
        EXPECT_LE(flagMiddle, nameAt.y() + name->height()) << "on the name's line";
    }
}

TEST(ClientHeaderName, ALongNameEndsInAnEllipsisInTheSmallestWindow)
{
    const struct {
        QString first;
        QString last;
        bool cut;
    } cases[] = {
        {QStringLiteral("Анна"), QStringLiteral("Кузнецова"), false},
        {QStringLiteral("Александра-Виктория"), QStringLiteral("Константинопольская-Кузнецова"), true},
    };
    TestSupport::TestSession ts;
    Nav::MemoryDefaults defaults;
    auto view = TestSupport::shownDashboard(ts.session(), defaults, QSize(480, 360));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    for (const auto &c : cases) {
        const QString full = c.first + QLatin1Char(' ') + c.last;
        SCOPED_TRACE(full.toStdString());
        Models::AdminClient client;
        client.id = QStringLiteral("c-") + c.last;
        client.firstName = c.first;
        client.lastName = c.last;
        client.phone = QStringLiteral("+7 916 123-45-67");
        view->openClient(client);
        auto *card = qobject_cast<ClientCard::ClientPageView *>(view->overlayPageWidget());
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(TestSupport::spinUntil([&] { return card->isVisible(); }));
        // Opening the card posts layout requests; delivering them now settles the label's width
        // and text before they are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // If the card's contents had pushed the window wider, the long name could fit and the row
        // would prove nothing.
        ASSERT_EQ(view->size(), QSize(480, 360));

        ClientHeader *header = card->header();
        auto *name = header->findChild<QLabel *>(QStringLiteral("overlayTitle"));
        ASSERT_NE(name, nullptr);
        const QString shown = name->text();
        if (c.cut) {
            EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
            // The ellipsis is one character, so dropping the last one must leave an exact
            // beginning of the full name.
            EXPECT_TRUE(full.startsWith(shown.chopped(1))) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, full);
        }
        // What shows fits: no letter is cut off at the label's edge.
        EXPECT_LE(name->fontMetrics().horizontalAdvance(shown), name->contentsRect().width());
        // The flag and both marks stay beside it, inside the header.
        EXPECT_TRUE(header->phoneFlag()->isVisible());
        // The casts give both widgets one type, which the braced list needs.
        for (const QWidget *after : {static_cast<QWidget *>(header->phoneFlag()),
                                     static_cast<QWidget *>(header->favoriteButton())}) {
            const int left = after->mapTo(header, QPoint()).x();
            EXPECT_GE(left, name->mapTo(header, QPoint()).x() + name->width());
            EXPECT_LE(left + after->width(), header->width());
        }
    }
}
