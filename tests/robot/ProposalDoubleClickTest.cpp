// A double click on a proposal's button decides that proposal once. The
// stub answers the decision at once and lists the proposal no more, so the
// reload that follows the first click moves the next proposal's card under
// the pointer before the second click comes: that click must not decide it.
#include "Await.h"
#include "StubServer.h"
#include "TestSession.h"
#include "robot/RobotPanes.h"
#include "robot/RobotStore.h"
#include "robot/RobotView.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

using namespace Robot;
using namespace TestSupport;

namespace {

const QByteArray kBase = "/api/crm/lead-follow-up/";

// Counts the double-click events Qt delivers to the window's widgets.
class DoubleClicks : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick && watched->isWidgetType())
            ++count;
        return false;
    }
};

// The second half of a double click as the window gets it: straight to the
// widget now under the pointer, or through the window, where Qt itself turns
// a second press in the double-click time into a double click.
enum class Route { widgets, window };

} // namespace

TEST(ProposalDoubleClick, DecidesOnlyTheProposalUnderTheFirstPress)
{
    TestSession ts;
    auto &stub = ts.stub();
    for (const char *path : {"stats", "analytics", "config"})
        stub.on("GET", kBase + path, StubReply::json("{}"));
    for (const char *path : {"cases", "log"})
        stub.on("GET", kBase + path, StubReply::json("[]"));
    QStringList listed;
    stub.on("GET", kBase + "late-drafts", [&listed](const Httpd::Request &) {
        QJsonArray drafts;
        for (const QString &id : listed)
            drafts.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Клиент ") + id}, {"text", "Напоминаю про оплату"}});
        return StubReply::json(QJsonDocument(drafts).toJson(QJsonDocument::Compact));
    });
    QStringList decided;
    for (const char *id : {"d0", "d1", "d2"})
        for (const char *act : {"approve", "skip"}) {
            const QByteArray path = kBase + "late-drafts/" + id + "/" + act;
            stub.on("POST", path, [&listed, &decided, path, id](const Httpd::Request &) {
                decided << QString::fromLatin1(path);
                listed.removeAll(QString::fromLatin1(id)); // decided: no longer proposed
                return StubReply::json("{}");
            });
        }

    RobotView view(ts.session());
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    view.store().setTab(Tab::late);
    LatePane *late = view.latePane();
    DoubleClicks doubleClicks;
    qApp->installEventFilter(&doubleClicks);
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();

    struct Case {
        const char *name;
        Route route;
        bool send;
    };
    const Case cases[] = {
        {"«Отправить», events to the widgets", Route::widgets, true},
        {"«Пропустить», events to the widgets", Route::widgets, false},
        {"«Отправить», events through the window", Route::window, true},
        {"«Пропустить», events through the window", Route::window, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        listed = {"d0", "d1", "d2"};
        ASSERT_TRUE(await(view.store().reloadAll()).ok());
        waitUntilIdle();
        ASSERT_EQ(late->cardCount(), 3);
        decided.clear();
        doubleClicks.count = 0;
        const auto button = [&] { return c.send ? late->sendButton(0) : late->skipButton(0); };
        QPushButton *first = button();
        ASSERT_TRUE(first && first->isEnabled());
        const QPoint global = first->mapToGlobal(first->rect().center());
        QWindow *window = view.windowHandle();
        const QPoint inWindow = window->mapFromGlobal(global);

        if (c.route == Route::widgets) {
            QTest::mousePress(first, Qt::LeftButton, {}, first->mapFromGlobal(global));
            QTest::mouseRelease(first, Qt::LeftButton, {}, first->mapFromGlobal(global));
        } else {
            QTest::mousePress(window, Qt::LeftButton, {}, inWindow);
            QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow);
            // Test events are half a second apart: a second press at the
            // same point still counts as the second half of a double click.
            hints->setMouseDoubleClickInterval(60 * 1000);
        }
        // The decision is answered and the list reloaded before the second press.
        ASSERT_TRUE(spinUntil([&] { return !decided.isEmpty() && !view.store().loading() && late->cardCount() == 2; }));
        waitUntilIdle();
        QWidget *under = view.childAt(view.mapFromGlobal(global));
        ASSERT_TRUE(under);
        ASSERT_EQ(under, button()) << "the next proposal's button is under the pointer now";

        if (c.route == Route::widgets) {
            QTest::mouseDClick(under, Qt::LeftButton, {}, under->mapFromGlobal(global));
            QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFromGlobal(global));
        } else {
            QTest::mousePress(window, Qt::LeftButton, {}, inWindow);
            QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow);
            hints->setMouseDoubleClickInterval(interval);
        }
        waitUntilIdle();
        EXPECT_EQ(doubleClicks.count, 1) << "the second press came as the second half of a double click";
        EXPECT_EQ(decided, QStringList{QString::fromLatin1(kBase + "late-drafts/d0/" + (c.send ? "approve" : "skip"))});
        EXPECT_EQ(late->cardCount(), 2);
    }
    hints->setMouseDoubleClickInterval(interval);
    qApp->removeEventFilter(&doubleClicks);
}
