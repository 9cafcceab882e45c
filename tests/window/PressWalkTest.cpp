// Every list and table with rows in both windows, against the demo school:
// a right-click on a row, the menu closed each way (Escape, a click outside,
// an action of its own), and the focus coming without a press (Tab, Backtab,
// a closing menu, the window coming forward) choose no row, open nothing and
// write nothing; every kind of control inside a row (a heart, a link, a
// button) acts once for a double click and once for a triple click, and
// again for a deliberate press after the burst.
#include "Await.h"
#include "DashboardWindow.h"
#include "DemoSignIn.h"
#include "RecordingDemo.h"
#include "TestSession.h"
#include "WindowWalk.h"

#include "clients/ClientsView.h"
#include "nav/UserDefaults.h"
#include "payments/HeaderParts.h"
#include "payments/PaymentsView.h"
#include "student/ClientView.h"
#include "student/StudentLogic.h"
#include "window/DashboardView.h"
#include "window/Overlays.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSet>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

using namespace TestSupport;
using Window::DashboardView;
using Window::Section;

namespace {

// What a list shows as chosen: its current row and its selected rows.
QString chosenIn(const QAbstractItemView *list)
{
    QStringList rows;
    for (const QModelIndex &i : list->selectionModel()->selectedIndexes())
        if (!rows.contains(QString::number(i.row())))
            rows << QString::number(i.row());
    const QModelIndex current = list->currentIndex();
    return QStringLiteral("current %1, selected [%2]")
        .arg(current.isValid() ? QString::number(current.row()) : QStringLiteral("none"), rows.join(QLatin1Char(',')));
}

// The lists with rows shown in `root`, item views only (not header views).
QList<QAbstractItemView *> listsWithRows(const QWidget *root)
{
    QList<QAbstractItemView *> lists;
    for (QAbstractItemView *list : root->findChildren<QAbstractItemView *>())
        if (!qobject_cast<QHeaderView *>(list) && list->isVisible() && list->model() && list->selectionModel()
            && list->model()->rowCount(list->rootIndex()) > 0 && !list->viewport()->visibleRegion().isEmpty())
            lists << list;
    return lists;
}

QMenu *shownMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// A row of `list` in sight: the second when there is one, so that a list
// that makes its first row current shows it.
QModelIndex rowInSight(const QAbstractItemView *list)
{
    QModelIndex found;
    const QRect seen = list->viewport()->rect();
    const int rows = list->model()->rowCount(list->rootIndex());
    for (int r = 0; r < rows && r < 40; ++r) {
        const QModelIndex i = list->model()->index(r, 0, list->rootIndex());
        if (seen.contains(list->visualRect(i).center())) {
            found = i;
            if (r >= 1)
                break;
        }
    }
    return found;
}

void clickThrough(QWidget *viewport, Qt::MouseButton button, QPoint at)
{
    QWidget *window = viewport->window();
    QTest::mouseClick(window->windowHandle(), button, {}, viewport->mapTo(window, at));
}

// A double click, then a triple click, then (past the double-click time) a
// click of its own, each at `at` in `widget`; `after` runs after each.
void bursts(QWidget *widget, QPoint at, const std::function<void(const char *)> &after)
{
    QWidget *window = widget->window();
    QWindow *handle = window->windowHandle();
    const QPoint p = widget->mapTo(window, at);
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    QTest::mouseDClick(handle, Qt::LeftButton, {}, p);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, p);
    after("a double click");
    QTest::mouseClick(handle, Qt::LeftButton, {}, p);
    hints->setMouseDoubleClickInterval(60 * 1000); // test events are half a second apart
    QTest::mouseClick(handle, Qt::LeftButton, {}, p);
    QTest::mouseClick(handle, Qt::LeftButton, {}, p);
    hints->setMouseDoubleClickInterval(interval);
    after("a triple click");
    QTest::mouseClick(handle, Qt::LeftButton, {}, p);
    after("a press after the burst");
}

// A control drawn inside a row, found by the pointing hand its list shows
// over it (the kit's sign of a thing that acts when clicked), or named by
// the list it is in.
struct RowControl {
    QString kind;
    QPoint at; // in the list's viewport
};

QList<RowControl> drawnControls(QAbstractItemView *list, const QModelIndex &row)
{
    QList<RowControl> found;
    if (auto *clients = qobject_cast<Clients::ClientsTableView *>(list)) {
        const QRect heart = clients->heartRect(row.row());
        if (heart.isValid())
            found.append({QStringLiteral("the heart"), heart.center()});
    }
    QWidget *viewport = list->viewport();
    if (viewport->cursor().shape() == Qt::PointingHandCursor)
        return found; // the whole row acts on its click
    const QRect r = list->visualRect(row).intersected(viewport->rect());
    QWindow *handle = viewport->window()->windowHandle();
    // Three lines across the row; a control is a run of the hand along one.
    QList<std::pair<int, int>> runs;
    for (const int y : {r.top() + r.height() / 4, r.center().y(), r.bottom() - r.height() / 4}) {
        bool inside = false;
        int start = 0;
        for (int x = r.left() + 1; x <= r.right() + 3; x += 3) {
            const QPoint p(x, y);
            QTest::mouseMove(handle, viewport->mapTo(viewport->window(), p));
            QApplication::processEvents();
            const bool hand = x <= r.right() && viewport->cursor().shape() == Qt::PointingHandCursor;
            if (hand && !inside)
                start = x;
            if (!hand && inside) {
                const bool known = std::any_of(runs.cbegin(), runs.cend(), [&](const std::pair<int, int> &run) {
                    return start < run.second && x > run.first;
                });
                if (!known) {
                    runs.append({start, x});
                    found.append({QStringLiteral("what the pointing hand shows at %1,%2").arg(start).arg(y - r.top()),
                                  QPoint((start + x) / 2, y)});
                }
            }
            inside = hand;
        }
    }
    QTest::mouseMove(handle, viewport->mapTo(viewport->window(), QPoint(r.right() + 2, r.bottom() + 2)));
    return found;
}

// One of the walks: the window, what counts as something opened in it, and
// the faults found.
class Walk {
public:
    Walk(RecordingDemo &demo, std::function<QString()> opened, std::function<void()> back)
        : m_demo(demo), m_opened(std::move(opened)), m_back(std::move(back))
    {
    }

    // Every probe on `list`, which stands in `where`.
    void probe(QAbstractItemView *list, const QString &where)
    {
        const QString name = where + QStringLiteral(": ") + shortPath(list);
        if (m_seen.contains(list))
            return;
        m_seen.insert(list);
        ++m_lists;
        m_walked << name;
        const QModelIndex row = rowInSight(list);
        if (!row.isValid()) {
            m_faults << name + QStringLiteral(": no row in sight");
            return;
        }
        const QPersistentModelIndex kept(row);

        struct MenuWay {
            const char *name;
            std::function<bool(QMenu *)> close; // false: this way does not apply
            QList<QByteArray> mayWrite;         // the writes the way itself makes
        };
        const MenuWay ways[] = {
            {"Escape",
             [](QMenu *menu) {
                 QTest::keyClick(menu, Qt::Key_Escape);
                 return true;
             },
             {}},
            {"a click outside",
             [](QMenu *menu) {
                 QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(-30, -30));
                 return true;
             },
             {}},
            {"«Пометить непрочитанным»",
             [](QMenu *menu) {
                 for (QAction *action : menu->actions())
                     if (action->text() == QStringLiteral("Пометить непрочитанным")) {
                         QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                         return true;
                     }
                 return false;
             },
             {"/unread"}},
        };
        bool hasMenu = true;
        for (const MenuWay &way : ways) {
            if (!kept.isValid() || (!hasMenu && &way != &ways[0]))
                break;
            const int rowNumber = kept.row();
            QString how = QStringLiteral("a right-click on row %1, the menu closed by %2").arg(rowNumber).arg(QString::fromUtf8(way.name));
            unchanged(list, name, how, way.mayWrite, [&] {
                clickThrough(list->viewport(), Qt::RightButton, list->visualRect(kept).center());
                QApplication::processEvents();
                QMenu *menu = shownMenu();
                hasMenu = menu;
                if (!menu) {
                    how = QStringLiteral("a right-click on row %1 (no menu)").arg(rowNumber);
                    return;
                }
                ++m_menus;
                if (!way.close(menu)) {
                    how = QStringLiteral("a right-click on row %1, the menu closed").arg(rowNumber);
                    menu->close();
                }
            });
        }

        const std::pair<const char *, Qt::FocusReason> arrivals[] = {
            {"Tab", Qt::TabFocusReason},
            {"Backtab", Qt::BacktabFocusReason},
            {"the focus a closing menu gives back", Qt::PopupFocusReason},
            {"the window coming forward", Qt::ActiveWindowFocusReason},
        };
        for (const auto &[how, reason] : arrivals) {
            if (list->hasFocus())
                list->window()->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            unchanged(list, name, QString::fromUtf8(how), {}, [&, reason = reason] { list->setFocus(reason); });
        }

        // Buttons inside the rows, one of each kind, and the controls drawn in them.
        QSet<QString> kinds;
        for (QAbstractButton *button : list->viewport()->findChildren<QAbstractButton *>()) {
            const QString kind = describe(button);
            if (!button->isVisible() || !button->isEnabled() || kinds.contains(kind))
                continue;
            kinds.insert(kind);
            ++m_controls;
            burstOn(list, name, kind, button, button->rect().center());
        }
        if (!kept.isValid())
            return;
        for (const RowControl &control : drawnControls(list, kept)) {
            ++m_controls;
            burstOn(list, name, control.kind, list->viewport(), control.at);
        }
    }

    QStringList faults() const { return m_faults; }
    // What the walk went over, for its log.
    QString summary() const
    {
        return QStringLiteral("%1 lists, %2 row menus, %3 controls in rows:\n  %4\n  controls: %5")
            .arg(m_lists)
            .arg(m_menus)
            .arg(m_controls)
            .arg(m_walked.join(QStringLiteral("\n  ")), m_controlKinds.join(QStringLiteral(", ")));
    }
    int lists() const { return m_lists; }
    int menus() const { return m_menus; }
    int controls() const { return m_controls; }

private:
    // Runs `act` on `list` and tells whether the list chose nothing, nothing
    // opened and nothing was written but `mayWrite`; records what changed.
    bool unchanged(QAbstractItemView *list, const QString &name, const QString &how, const QList<QByteArray> &mayWrite,
                   const std::function<void()> &act)
    {
        waitUntilIdle();
        const QString chosen = chosenIn(list);
        const QPersistentModelIndex wasCurrent(list->currentIndex());
        const QString opened = m_opened();
        const qsizetype from = m_demo.count();
        act();
        waitUntilIdle();
        QStringList changed;
        if (chosenIn(list) != chosen)
            changed << QStringLiteral("the list went from %1 to %2").arg(chosen, chosenIn(list));
        if (m_opened() != opened)
            changed << QStringLiteral("opened %1 (was %2)").arg(m_opened(), opened);
        for (const QByteArray &write : m_demo.writesSince(from)) {
            const bool allowed = std::any_of(mayWrite.cbegin(), mayWrite.cend(),
                                             [&](const QByteArray &end) { return write.endsWith(end); });
            if (!allowed)
                changed << QStringLiteral("wrote %1").arg(QString::fromUtf8(write));
        }
        if (changed.isEmpty())
            return true;
        m_faults << name + QStringLiteral(", ") + how + QStringLiteral(": ") + changed.join(QStringLiteral("; "));
        restore(list, wasCurrent);
        return false;
    }

    // Puts the list and the window back as they were before a probe that
    // changed them, so that the next probe starts from the same place.
    void restore(QAbstractItemView *list, const QPersistentModelIndex &wasCurrent)
    {
        m_back();
        if (wasCurrent.isValid()) {
            list->setCurrentIndex(wasCurrent);
        } else {
            list->selectionModel()->clear();
            if (!list->rootIndex().isValid())
                list->reset(); // as fresh: no current row ever set
        }
        waitUntilIdle();
        m_back();
        waitUntilIdle();
    }

    // Each burst on a control inside a row writes at most once and opens at
    // most one thing, choosing no row; the press after the burst acts again
    // as the first did.
    void burstOn(QAbstractItemView *list, const QString &name, const QString &kind, QWidget *widget, QPoint at)
    {
        m_controlKinds << kind;
        waitUntilIdle();
        const QString chosen = chosenIn(list);
        const QPersistentModelIndex wasCurrent(list->currentIndex());
        QList<int> writes;
        QStringList faults;
        qsizetype from = m_demo.count();
        bursts(widget, at, [&](const char *how) {
            waitUntilIdle();
            const QList<QByteArray> written = m_demo.writesSince(from);
            writes << int(written.size());
            if (written.size() > 1)
                faults << QStringLiteral("%1 wrote %2 times: %3")
                              .arg(QString::fromUtf8(how))
                              .arg(written.size())
                              .arg(QString::fromUtf8(written.join(", ")));
            if (chosenIn(list) != chosen) {
                faults << QStringLiteral("%1 left the list at %2 (was %3)").arg(QString::fromUtf8(how), chosenIn(list), chosen);
                restore(list, wasCurrent);
            }
            m_back(); // what the click opened, closed again
            waitUntilIdle();
            from = m_demo.count();
        });
        if (writes.size() == 3 && writes[2] != writes[0])
            faults << QStringLiteral("the press after the burst wrote %1 times where the first burst wrote %2").arg(writes[2]).arg(writes[0]);
        for (const QString &f : faults)
            m_faults << name + QStringLiteral(", ") + kind + QStringLiteral(": ") + f;
    }

    RecordingDemo &m_demo;
    std::function<QString()> m_opened;
    std::function<void()> m_back;
    QSet<const QAbstractItemView *> m_seen;
    QStringList m_faults;
    QStringList m_walked;
    QStringList m_controlKinds;
    int m_lists = 0;
    int m_menus = 0;
    int m_controls = 0;
};

class PressWalk : public ::testing::Test {
protected:
    void SetUp() override { demo.makeCurrent(); }

    RecordingDemo demo;
    TestSession ts;
};

} // namespace

TEST_F(PressWalk, NoListOfTheStaffWindowActsOnARowNobodyChose)
{
    Session &session = ts.session();
    ASSERT_NO_FATAL_FAILURE(signInSession(session, QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    ASSERT_TRUE(await(session.load()).ok());
    Nav::MemoryDefaults defaults;
    const auto window = shownDashboard(session, defaults, QSize(1280, 800));
    DashboardView &view = *window;
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, TestSupport::deadlineMs()));
    const auto opened = [&] {
        QStringList shown;
        shown << QStringLiteral("section %1").arg(int(view.navigation().section));
        if (QWidget *page = view.overlayPageWidget())
            shown << widgetName(page);
        if (view.sheetHost()->isVisible())
            shown << QStringLiteral("a sheet");
        if (const auto &client = view.navigation().clientSelection)
            shown << QStringLiteral("the client ") + *client;
        if (const auto &thread = session.selectedThreadId())
            shown << QStringLiteral("the dialog ") + *thread;
        return shown.join(QStringLiteral(", "));
    };
    const auto back = [&] {
        while (view.overlayPageWidget())
            view.back();
        view.closeSheet();
        session.setSelectedThreadId(std::nullopt);
    };
    Walk walk(demo, opened, back);
    StaffWalk(view).sections([&](Section s) {
        waitUntilIdle();
        QApplication::processEvents();
        for (QAbstractItemView *list : listsWithRows(&view)) {
            if (view.navigation().section != s)
                view.setSection(s);
            walk.probe(list, QStringLiteral("section %1").arg(int(s)));
        }
    });

    // The payments' tab switch takes the left button alone.
    view.setSection(Section::payments);
    waitUntilIdle();
    QStringList faults = walk.faults();
    if (auto *tabs = view.sectionWidget(Section::payments)->findChild<Payments::TabSwitch *>()) {
        for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            auto *payments = qobject_cast<Payments::PaymentsView *>(view.sectionWidget(Section::payments));
            ASSERT_TRUE(payments);
            const Payments::PaymentsTab before = payments->tab();
            for (const Payments::PaymentsTab t : {Payments::PaymentsTab::paid, Payments::PaymentsTab::unpaid})
                clickThrough(tabs, button, tabs->tabRect(t).center());
            waitUntilIdle();
            if (payments->tab() != before)
                faults << QStringLiteral("the payments' tab switch: a %1 click switched the tab")
                              .arg(button == Qt::RightButton ? QStringLiteral("right") : QStringLiteral("middle"));
        }
    } else {
        ADD_FAILURE() << "no tab switch in the payments section";
    }

    std::cout << walk.summary().toStdString() << std::endl;
    EXPECT_GE(walk.lists(), 8) << "lists walked";
    EXPECT_GE(walk.menus(), 2) << "row menus opened";
    EXPECT_GE(walk.controls(), 2) << "controls inside rows tried";
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PressWalk, NoListOfTheStudentWindowActsOnARowNobodyChose)
{
    Session &session = ts.session();
    ASSERT_NO_FATAL_FAILURE(signInStudent(session));
    const auto shownWindow = shownStudentWindow(session, QSize(1280, 800));
    Student::ClientView &window = *shownWindow;
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestSupport::deadlineMs()));

    Student::CSection shown = window.section();
    const auto opened = [&] { return QStringLiteral("section ") + Student::sectionSymbol(window.section()); };
    const auto back = [&] {
        if (window.section() != shown)
            window.setSection(shown);
    };
    Walk walk(demo, opened, back);
    for (Student::CSection s : Student::allSections()) {
        window.setSection(s);
        shown = s;
        waitUntilIdle();
        QApplication::processEvents();
        for (QAbstractItemView *list : listsWithRows(&window)) {
            if (window.section() != s)
                window.setSection(s);
            walk.probe(list, Student::sectionSymbol(s));
        }
    }
    std::cout << walk.summary().toStdString() << std::endl;
    EXPECT_GE(walk.lists(), 2) << "lists walked";
    const QStringList faults = walk.faults();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}
