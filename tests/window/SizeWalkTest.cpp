// Every registered section, overlay page and sheet of the staff window, and
// every page of the student window, at the window's least size and at full
// HD against the demo school: two visible panes side by side never overlap,
// a pane never reaches past its parent, a label is never cut, nothing scrolls
// sideways unless it is a row meant to (nor moves under a sideways wheel
// over a staff screen's title band), and sheets fit inside the window.
// The pictures go to <build>/screenshots/sizes/.
#include "Await.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "DashboardWindow.h"
#include "NoPrefsServer.h"
#include "SheetRequests.h"
#include "WalkRecords.h"
#include "TestSession.h"
#include "Wheel.h"
#include "WindowWalk.h"

#include "api/LessonChats.h"
#include "comms/CommsCenterView.h"
#include "comms/CommsFormat.h"
#include "comms/CommsModels.h"
#include "comms/CommsRecords.h"
#include "nav/SectionRegistry.h"
#include "payments/CardLogic.h"
#include "payments/FeedCard.h"
#include "payments/PaymentsView.h"
#include "root/LoginView.h"
#include "nav/UserDefaults.h"
#include "window/DashboardView.h"
#include "ui/CardFrame.h"
#include "ui/PeriodChips.h"
#include "ui/SegmentedControl.h"
#include "ui/StyledLooks.h"
#include "window/Overlays.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTextEdit>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QStackedLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using Window::DashboardView;
using Window::Section;

namespace {

const QSize kFullHd(1920, 1080);
// The least height a list or a page needs to show a few lines of its content
// (narrow lists of avatars and icons are narrow by design).
const int kLeastRoomHeight = 100;

QSize leastSize()
{
    return {DashboardView::kMinimumWidth, DashboardView::kMinimumHeight};
}

// Rows of chips, tabs or tiles that scroll sideways by design.
bool scrollsSideways(const QAbstractScrollArea *area)
{
    for (const QWidget *w = area; w; w = w->parentWidget())
        if (w->property("scrollsSideways").toBool())
            return true;
    return false;
}

bool insideSidewaysArea(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(p))
            if (scrollsSideways(area))
                return true;
    return false;
}

// `w` is placed by `layout` or one of the layouts inside it.
bool managedBy(QLayout *layout, QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        if (item->layout() && managedBy(item->layout(), w))
            return true;
    }
    return false;
}

// The chain of widest least widths under `w`: what keeps it from narrowing.
QString widestChain(QWidget *w, const QWidget *root)
{
    QStringList chain;
    for (int depth = 0; w && depth < 12; ++depth) {
        QWidget *widest = nullptr;
        int most = -1;
        // A stacked layout counts its hidden pages' least widths too.
        auto *stack = qobject_cast<QStackedLayout *>(w->layout());
        for (QObject *o : w->children()) {
            auto *c = qobject_cast<QWidget *>(o);
            if (!c || c->isWindow() || (!c->isVisibleTo(root) && !(stack && managedBy(stack, c))))
                continue;
            const int least = std::max(c->minimumWidth(), c->minimumSizeHint().width());
            if (least > most) {
                most = least;
                widest = c;
            }
        }
        if (!widest)
            break;
        chain << QStringLiteral("%1%2(%3)")
                     .arg(describe(widest), widest->isVisibleTo(root) ? QString() : QStringLiteral(" hidden page"))
                     .arg(most);
        w = widest;
    }
    return chain.join(QStringLiteral(" > "));
}

// What a picture of `root` would show that is broken.
QStringList layoutFaults(QWidget *root)
{
    QStringList faults;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    QList<QWidget *> widgets{root};
    for (QWidget *w : all)
        if (!w->isWindow() && w->isVisibleTo(root))
            widgets << w;
    for (QWidget *w : widgets) {
        if (w->width() <= 0 || w->height() <= 0)
            continue;
        // Panes of one layout.
        if (QLayout *layout = w->layout(); layout && !qobject_cast<QStackedLayout *>(layout)) {
            QList<QWidget *> panes;
            for (QObject *o : w->children())
                if (auto *c = qobject_cast<QWidget *>(o); c && !c->isWindow() && c->isVisibleTo(root)
                                                           && c->width() > 0 && c->height() > 0 && managedBy(layout, c))
                    panes << c;
            for (int i = 0; i < panes.size(); ++i) {
                const QRect a = panes[i]->geometry();
                if (!insideSidewaysArea(panes[i], root)
                    && (a.right() > w->width() + 1 || a.bottom() > w->height() + 1 || a.left() < -1 || a.top() < -1))
                    faults << QStringLiteral("reaches past its parent (%1×%2 in %3×%4): %5")
                                  .arg(a.width()).arg(a.height()).arg(w->width()).arg(w->height())
                                  .arg(widgetPath(panes[i], root));
                for (int j = i + 1; j < panes.size(); ++j) {
                    const QRect both = a.intersected(panes[j]->geometry());
                    if (both.width() > 2 && both.height() > 2)
                        faults << QStringLiteral("overlap: %1  ×  %2")
                                      .arg(widgetPath(panes[i], root), describe(panes[j]));
                }
            }
        }
        // Splitter panes.
        if (auto *split = qobject_cast<QSplitter *>(w)) {
            for (int i = 0; i + 1 < split->count(); ++i) {
                QWidget *a = split->widget(i);
                QWidget *b = split->widget(i + 1);
                if (a->isVisibleTo(root) && b->isVisibleTo(root) && a->geometry().intersects(b->geometry()))
                    faults << QStringLiteral("overlap: %1  ×  %2").arg(widgetPath(a, root), describe(b));
            }
        }
        // Sideways scrolling. A hidden bar still takes the sideways wheel, so
        // its range counts whatever the bar's policy; so does a page that is
        // wider than the area showing it.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && !scrollsSideways(area)) {
            QScrollBar *bar = area->horizontalScrollBar();
            int over = bar->maximum();
            if (const auto *scroll = qobject_cast<QScrollArea *>(area); scroll && scroll->widget())
                over = std::max(over, scroll->widget()->width() - area->viewport()->width());
            if (over > 0)
                faults << QStringLiteral("scrolls sideways by %1: %2 [%3]")
                              .arg(over)
                              .arg(widgetPath(area, root), widestChain(area->viewport(), root));
            // A list or page squeezed to a band too small to read.
            // At most what a page or sheet scrolling around it can show; in a
            // sheet, what shows of it as the sheet opens (a list that scrolls
            // inside a sheet that scrolls).
            if (root != root->window() && area->verticalScrollBar()->maximum() > 0) {
                QRect shown(area->viewport()->mapTo(root, QPoint(0, 0)), area->viewport()->size());
                for (const QWidget *p = area->parentWidget(); p && p != root; p = p->parentWidget())
                    shown &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
                if (!shown.isEmpty() && shown.height() < kLeastRoomHeight)
                    faults << QStringLiteral("shows %1×%2 of its content: %3")
                                  .arg(shown.width()).arg(shown.height()).arg(widgetPath(area, root));
            }
            // At most what a page or sheet scrolling around it can show.
            QSize room = area->viewport()->size();
            for (const QWidget *p = area->parentWidget(); p && p != root->window(); p = p->parentWidget())
                if (const auto *outer = qobject_cast<const QAbstractScrollArea *>(p))
                    room = room.boundedTo(outer->viewport()->size());
            if (area->isVisible() && !insideSidewaysArea(area, root) && area->verticalScrollBar()->maximum() > 0
                && room.height() < kLeastRoomHeight)
                faults << QStringLiteral("leaves %1×%2 for its content: %3")
                              .arg(room.width()).arg(room.height()).arg(widgetPath(area, root));
        }
        // A section scrolls as a whole only when it does not fit: one that
        // fits gives its own lists the room (and their bars stay in sight).
        if (auto *frame = qobject_cast<QScrollArea *>(w); frame && frame->objectName() == QLatin1String("sectionFrame")
            && frame->isVisible() && frame->widget() && frame->verticalScrollBar()->maximum() > 0) {
            QWidget *content = frame->widget();
            const int width = frame->maximumViewportSize().width();
            const int least = content->layout() && content->layout()->hasHeightForWidth()
                ? content->layout()->totalMinimumHeightForWidth(width)
                : content->minimumSizeHint().height();
            if (least <= frame->maximumViewportSize().height())
                faults << QStringLiteral("scrolls up and down although its least height %1 fits in %2: %3")
                              .arg(least).arg(frame->maximumViewportSize().height()).arg(widgetPath(frame, root));
        }
        // A bar with something to scroll shows whole: what the window shows
        // of it is all of it (a table wider than its room scrolls sideways
        // with its bar in sight).
        if (auto *bar = qobject_cast<QScrollBar *>(w); bar && bar->isVisibleTo(root) && bar->maximum() > 0) {
            QRect shown(bar->mapTo(root, QPoint(0, 0)), bar->size());
            for (const QWidget *p = bar->parentWidget(); p; p = p == root ? nullptr : p->parentWidget()) {
                // A page that scrolls may hold it out of view.
                if (const auto *outer = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
                    outer && outer->viewport() == p)
                    break;
                shown &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
            }
            if (shown.width() < bar->width() - 1 || shown.height() < bar->height() - 1)
                faults << QStringLiteral("scroll bar shows %1×%2 of its %3×%4: %5")
                              .arg(shown.width()).arg(shown.height()).arg(bar->width()).arg(bar->height())
                              .arg(widgetPath(bar, root));
        }
        // A text field squeezed below the height of its text.
        if (auto *field = qobject_cast<QLineEdit *>(w); field && field->isVisibleTo(root)
            && field->height() < field->minimumSizeHint().height() - 2)
            faults << QStringLiteral("text field squeezed to %1 of %2 high: %3")
                          .arg(field->height()).arg(field->minimumSizeHint().height()).arg(widgetPath(field, root));
        // A button or a tab whose text does not fit.
        if (auto *button = qobject_cast<QPushButton *>(w); button && !insideSidewaysArea(button, root)) {
            const QString text = button->text();
            if (!text.isEmpty() && button->width() < button->minimumSizeHint().width() - 2)
                faults << QStringLiteral("button cut to %1 of %2: %3")
                              .arg(button->width()).arg(button->minimumSizeHint().width())
                              .arg(widgetPath(button, root));
        }
        // A period control (or any segmented control) runs past what its
        // ancestors show of it.
        if ((qobject_cast<Ui::SegmentedControl *>(w) || qobject_cast<Ui::PeriodChipsRow *>(w))
            && !insideSidewaysArea(w, root) && w != root) {
            // Sideways only: a page may scroll it out of view up or down.
            int left = w->mapTo(root, QPoint(0, 0)).x();
            int right = left + w->width();
            for (const QWidget *p = w->parentWidget(); p; p = p == root ? nullptr : p->parentWidget()) {
                const int x = p->mapTo(root, QPoint(0, 0)).x();
                left = std::max(left, x);
                right = std::min(right, x + p->width());
            }
            if (right - left < w->width() - 2)
                faults << QStringLiteral("period control shows %1 of its %2 wide: %3")
                              .arg(std::max(0, right - left)).arg(w->width()).arg(widgetPath(w, root));
        }
        // A segmented control narrower than its segments' texts.
        if (auto *segments = qobject_cast<Ui::SegmentedControl *>(w); segments && !insideSidewaysArea(segments, root)
            && segments->width() < segments->minimumSizeHint().width() - 2)
            faults << QStringLiteral("segmented control cut to %1 of %2: %3 «%4»")
                          .arg(segments->width()).arg(segments->minimumSizeHint().width())
                          .arg(widgetPath(segments, root), segments->segments().join(QLatin1Char('|')));
        // A table header's section narrower than its title (and its sort mark
        // when it carries one).
        if (auto *header = qobject_cast<QHeaderView *>(w); header && header->orientation() == Qt::Horizontal) {
            for (int i = 0; i < header->count(); ++i) {
                const QString title = header->model() ? header->model()->headerData(i, Qt::Horizontal).toString() : QString();
                if (!header->isSectionHidden(i) && !title.isEmpty()
                    && header->sectionSize(i) < Ui::headerTitleWidth(header, i) - 2)
                    faults << QStringLiteral("header section cut to %1 of %2: %3 «%4»")
                                  .arg(header->sectionSize(i)).arg(Ui::headerTitleWidth(header, i))
                                  .arg(widgetPath(header, root), title);
            }
        }
        if (auto *tabs = qobject_cast<QTabBar *>(w); tabs && !insideSidewaysArea(tabs, root)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect tab = tabs->tabRect(i);
                if (tab.right() > tabs->width() + 1 || tab.width() < tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
                    faults << QStringLiteral("tab cut: %1 «%2»").arg(widgetPath(tabs, root), tabs->tabText(i));
            }
        }
        // A one-line label narrower than the text it shows (an elided text fits).
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = label->text();
            if (!label->wordWrap() && !text.isEmpty() && label->pixmap().isNull() && label->textFormat() != Qt::RichText
                && !text.contains(QLatin1Char('<')) && !insideSidewaysArea(label, root)) {
                int needed = 0;
                for (const QString &line : text.split(QLatin1Char('\n')))
                    needed = std::max(needed, label->fontMetrics().horizontalAdvance(line));
                const int room = label->contentsRect().width() - 2 * std::max(0, label->indent());
                if (needed > room + 2)
                    faults << QStringLiteral("label cut to %1 of %2: %3")
                                  .arg(room).arg(needed).arg(widgetPath(label, root));
            }
            // A wrapped label with a word wider than itself.
            if (label->wordWrap() && !text.isEmpty() && label->textFormat() != Qt::RichText
                && !Qt::mightBeRichText(text) && label->width() > 0 && !insideSidewaysArea(label, root)) {
                const int room = label->contentsRect().width();
                QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), label->font());
                QTextOption option;
                option.setWrapMode(QTextOption::WordWrap);
                layout.setTextOption(option);
                int widest = 0;
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(room);
                    widest = std::max(widest, qCeil(line.naturalTextWidth()));
                }
                layout.endLayout();
                if (widest > room + 2)
                    faults << QStringLiteral("wrapped label cut sideways to %1 of %2: %3")
                                  .arg(room).arg(widest).arg(widgetPath(label, root));
            }
            // A wrapped label shorter than its lines.
            if (label->wordWrap() && !text.isEmpty() && label->height() > 0) {
                const int tall = label->heightForWidth(label->width());
                if (tall > label->height() + 2)
                    faults << QStringLiteral("wrapped label cut to %1 of %2 high: %3")
                                  .arg(label->height())
                                  .arg(tall)
                                  .arg(widgetPath(label, root));
            }
        }
    }
    faults.removeDuplicates();
    return faults;
}

// What a notch of the sideways wheel over the title band of the screen in
// `window`'s detail column moves, as a user tries whether a page scrolls
// sideways: the widget under the pointer sliding along, or any area that is
// not a row meant to scroll sideways turning its bar. What it scrolled is
// scrolled back.
QStringList sidewaysWheelFaults(QWidget *window)
{
    QStringList faults;
    auto *column = window->findChild<QWidget *>(QStringLiteral("detailContent"));
    if (!column || !column->isVisible())
        return faults;
    const QPoint at = column->mapTo(window, QPoint(column->width() / 2, 36));
    QWidget *under = window->childAt(at);
    if (!under)
        return faults;
    // Controls that take the wheel as a choice of their own stay untouched.
    for (const QWidget *p = under; p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QAbstractSlider *>(p) || qobject_cast<const QTabBar *>(p))
            return faults;
    QList<std::pair<QPointer<QScrollBar>, int>> bars;
    for (QScrollBar *bar : window->findChildren<QScrollBar *>())
        if (bar->orientation() == Qt::Horizontal)
            bars.append({bar, bar->value()});
    const QPointer<QWidget> watched = under;
    const QPoint before = under->mapTo(window, QPoint(0, 0));
    wheelRight(window, at);
    if (watched && !insideSidewaysArea(watched, window)) {
        const int moved = before.x() - watched->mapTo(window, QPoint(0, 0)).x();
        if (moved != 0)
            faults << QStringLiteral("a sideways wheel over it slides it %1 px left: %2")
                          .arg(moved)
                          .arg(widgetPath(watched, window));
    }
    for (const auto &[bar, value] : bars) {
        if (!bar || bar->value() == value)
            continue;
        auto *area = qobject_cast<QAbstractScrollArea *>(bar->parentWidget() ? bar->parentWidget()->parentWidget()
                                                                               : nullptr);
        if (!area || !scrollsSideways(area))
            faults << QStringLiteral("a sideways wheel over the title band scrolls it sideways by %1: %2")
                          .arg(bar->value() - value)
                          .arg(area ? widgetPath(area, window) : widgetPath(bar, window));
        bar->setValue(value);
    }
    return faults;
}

// The controls in `root` that the platform's own style still draws: combo
// and check boxes, table headers and tables, text boxes, and the scroll bars
// of every area that may show them.
QStringList nativeControls(QWidget *root)
{
    QStringList faults;
    const auto shows = [root](const QWidget *w) { return w->window() == root->window() && w->isVisibleTo(root); };
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!shows(w))
            continue;
        const bool kind = qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QHeaderView *>(w)
            || qobject_cast<QTableView *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
        if (kind && !Ui::drawnByKit(w))
            faults << QStringLiteral("drawn by the platform's style: %1").arg(widgetPath(w, root));
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            const std::pair<QScrollBar *, Qt::ScrollBarPolicy> bars[] = {
                {area->verticalScrollBar(), area->verticalScrollBarPolicy()},
                {area->horizontalScrollBar(), area->horizontalScrollBarPolicy()}};
            for (const auto &[bar, policy] : bars)
                if ((policy != Qt::ScrollBarAlwaysOff || bar->isVisibleTo(root)) && !Ui::drawnByKit(bar))
                    faults << QStringLiteral("%1 scroll bar drawn by the platform's style: %2")
                                  .arg(bar->orientation() == Qt::Vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"),
                                       widgetPath(area, root));
        }
    }
    return faults;
}

class SizeWalk : public DemoWalkTest {
protected:
    SizeWalk() : DemoWalkTest(QStringLiteral(LUMERA_SCREENSHOT_DIR "/sizes")) {}

    void signIn(const QString &email, const QString &password) { signInSession(ts.session(), email, password); }

    // Saves the picture of `w` and records what is broken in it, once what
    // it loads has arrived (no spinner turns in it any more).
    void check(QWidget *w, const QString &name, int = 0)
    {
        faults += checkScreen(w, dir, name, [this](QWidget *screen) {
            QStringList found = layoutFaults(screen);
            if (kitLooks)
                found += nativeControls(screen);
            if (screen == walked && qobject_cast<DashboardView *>(screen))
                found += sidewaysWheelFaults(screen);
            return found;
        });
        const QSize size = w->window()->size();
        if (w->window() == walked && size != walkSize)
            faults << QStringLiteral("%1: the window grew from %2×%3 to %4×%5")
                          .arg(name).arg(walkSize.width()).arg(walkSize.height()).arg(size.width()).arg(size.height());
    }

    void expectNoFaults()
    {
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    QStringList faults;
    // Every control of the walked screens must be drawn by the kit.
    bool kitLooks = false;
    // The window being walked and the size it was given.
    QWidget *walked = nullptr;
    QSize walkSize;
};

} // namespace

TEST_F(SizeWalk, TheWindowsLeastSizeIsItsContentMinimum)
{
    Nav::MemoryDefaults defaults;
    Window::DashboardOptions options;
    options.defaults = &defaults;
    options.backend = std::make_shared<NoServer>();
    DashboardView view(ts.session(), options);
    EXPECT_EQ(view.minimumSize(), QSize(480, 360));
    view.resize(200, 200);
    EXPECT_EQ(view.size(), QSize(480, 360));
}

// The screen and each step of its reset sheet, whose card lies inside the
// screen with the sheet whole in it.
TEST_F(SizeWalk, TheSignInScreenAndItsResetSheetAtTheLeastSizeAndFullHd)
{
    kitLooks = true;
    for (const QSize size : {leastSize(), QSize(900, 600), kFullHd}) {
        LoginView view(&ts.session());
        view.resize(size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
        walked = &view;
        walkSize = size;
        ASSERT_NO_FATAL_FAILURE(walkSignInScreen(view, QStringLiteral("admin@lumera.demo"), [&](QWidget *screen,
                                                                                              const QString &name) {
            if (auto *host = qobject_cast<Window::SheetHost *>(screen)) {
                auto *card = host->findChild<Ui::CardFrame *>();
                ASSERT_TRUE(card) << name.toStdString();
                EXPECT_TRUE(view.rect().contains(card->geometry()))
                    << name.toStdString() << " at " << size.width() << "×" << size.height();
            }
            check(screen, name);
        }));
    }
    walked = nullptr;
    expectNoFaults();
}

TEST_F(SizeWalk, EveryStaffScreenAtTheLeastSizeAndFullHd)
{
    signIn(QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin"));
    Session &session = ts.session();
    WalkRecords records;
    ASSERT_NO_FATAL_FAILURE(loadWalkRecords(session, records));

    Nav::MemoryDefaults defaults;
    const auto window = shownDashboard(session, defaults, kFullHd);
    DashboardView &view = *window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    const Nav::SectionRegistry &registry = Nav::SectionRegistry::shared();
    StaffWalk walk(view);

    walked = &view;
    kitLooks = true;
    for (const QSize size : {leastSize(), kFullHd}) {
        walkSize = size;
        view.resize(size);
        waitUntilIdle();
        ASSERT_EQ(view.size(), size);
        walk.sections([&](Section s) {
            ASSERT_NE(view.sectionWidget(s), nullptr) << sectionCaseName(s).toStdString();
            // As a user gets there: the section shown at the other size first,
            // then the window resized with the section on screen.
            view.resize(size == kFullHd ? leastSize() : kFullHd);
            waitUntilIdle();
            view.resize(size);
            waitUntilIdle();
            check(&view, QStringLiteral("section-") + sectionCaseName(s), 700);
        });

        // The first lesson comment with its reply box, the first homework
        // report with its comment box.
        for (const Section s : {Section::comments, Section::assignments}) {
            view.setSection(s);
            if (!registry.hasSection(s))
                continue;
            const std::string name = sectionCaseName(s).toStdString();
            auto *list = view.sectionWidget(s)->findChild<QListWidget *>();
            ASSERT_TRUE(list) << name;
            EXPECT_TRUE(spinUntil([&] { return list->count() > 0; })) << name;
            list->setCurrentRow(0);
            check(&view, QStringLiteral("section-%1-chosen").arg(sectionCaseName(s)), 900);
        }

        // Every channel's screen of the communications centre, with its
        // history and its failures, and each of its numbers alone.
        walk.channels(StaffWalk::Channels::all, [&](Comms::CommsCenterView &comms, const Comms::CommsChannel &channel) {
            Comms::CommsChannelModel *screen = comms.model().channelModel();
            ASSERT_TRUE(screen) << channel.key.toStdString();
            const QString name = QStringLiteral("comms-channel-%1").arg(channel.key);
            check(&view, name, 1200);
            // As a user gets there: the window resized with the screen shown.
            view.resize(size == kFullHd ? leastSize() : kFullHd);
            waitUntilIdle();
            view.resize(size);
            check(&view, name + QStringLiteral("-resized"), 0);
            // And as a user gets there from the centre's page: the channel
            // opened in a window of the other size, then the window resized
            // with it shown (the centre's page waits behind it, laid out
            // for the size it was left at).
            comms.model().back();
            waitUntilIdle();
            view.resize(size == kFullHd ? leastSize() : kFullHd);
            waitUntilIdle();
            comms.model().openChannel(channel);
            waitUntilIdle();
            view.resize(size);
            check(&view, name + QStringLiteral("-opened-at-the-other-size"), 0);
            screen = comms.model().channelModel();
            ASSERT_TRUE(screen) << channel.key.toStdString();
            screen->setTab(1);
            check(&view, name + QStringLiteral("-failures"), 0);
            screen->setTab(0);
            const QList<Comms::CommsNumber> numbers =
                screen->data() ? screen->data()->channel.numbers : QList<Comms::CommsNumber>{};
            if (channel.key == QLatin1String("email"))
                return; // the mail channel shows no number cards
            for (const Comms::CommsNumber &number : numbers) {
                comms.model().selectNumber(number.id);
                check(&view, QStringLiteral("%1-number-%2").arg(name, number.id), 0);
                comms.model().back();
                waitUntilIdle();
            }
        });

        // Every period of the communications centre, its figures as long as
        // they come (a week's and a month's are the widest): the centre's page
        // and every channel's screen.
        view.setSection(Section::comms);
        if (auto *comms = qobject_cast<Comms::CommsCenterView *>(view.sectionWidget(Section::comms))) {
            for (const Comms::CommsPeriodOption &period : Comms::commsPeriods()) {
                comms->model().setPeriod(period.id);
                EXPECT_TRUE(spinUntil([&] { return !comms->model().loading() && comms->model().data(); }))
                    << period.id.toStdString();
                check(&view, QStringLiteral("comms-%1").arg(period.id), 0);
                walk.channels(StaffWalk::Channels::all, [&](Comms::CommsCenterView &center, const Comms::CommsChannel &channel) {
                    Comms::CommsChannelModel *screen = center.model().channelModel();
                    ASSERT_TRUE(screen) << channel.key.toStdString();
                    EXPECT_TRUE(spinUntil([&] { return !screen->loading() && screen->data(); }))
                        << channel.key.toStdString() << " " << period.id.toStdString();
                    check(&view, QStringLiteral("comms-channel-%1-%2").arg(channel.key, period.id), 0);
                });
            }
            comms->model().setPeriod(Comms::commsPeriods().first().id);
        }

        const Models::AdminClient client = session.clients().first();
        walk.overlays(client, records, [&](Nav::Overlay overlay) {
            check(&view, QStringLiteral("overlay-") + overlayCaseName(overlay), 1200);
        });

        // The payments section's own sheets: a lead's task and note, and the robot's message.
        Payments::PaymentsView *payments = walk.payments();
        ASSERT_TRUE(payments);
        StaffWalk::OwnSheets ownSheets;
        if (!session.unpaid().isEmpty()) {
            const Models::AdminUnpaidItem lead = session.unpaid().first();
            ownSheets.append({QStringLiteral("sheet-lead-task"),
                              [payments, lead] { payments->openLeadAction(lead, Payments::LeadActionKind::task); }});
            ownSheets.append({QStringLiteral("sheet-lead-note"),
                              [payments, lead] { payments->openLeadAction(lead, Payments::LeadActionKind::note); }});
            ownSheets.append({QStringLiteral("sheet-robot-message"), [payments, lead] {
                                  payments->showNyufa(Payments::makeNyufaInfo(lead, lead.clientName));
                              }});
        }
        walk.ownSheets(ownSheets, StaffWalk::SheetClose::byTheWindow,
                       [&](Window::SheetHost *host, const QString &name) {
                           EXPECT_TRUE(view.rect().contains(host->geometry())) << name.toStdString();
                           check(host, name, 0);
                       });

        // The palette over the section.
        view.togglePalette();
        waitUntilIdle();
        check(view.paletteSlot(), QStringLiteral("overlay-palette"), 0);
        view.togglePalette();
        waitUntilIdle();

        StaffWalk::Sheets sheets;
        sheets.append({QStringLiteral("sheet-payment"), paymentSheet(session.payments().first())});
        if (!session.unpaid().isEmpty())
            sheets.append({QStringLiteral("sheet-unpaid"), unpaidSheet(session.unpaid().first())});
        sheets.append({QStringLiteral("sheet-robot-status"), robotStatusSheet()});
        sheets.append({QStringLiteral("sheet-client-detail"), clientDetailSheet(client)});
        // The same sheet for a client of the payments feed: courses, channels, advice and a long name.
        {
            const QList<Models::AdminPayment> &feed = session.payments();
            const auto paid = std::find_if(feed.begin(), feed.end(),
                                           [](const Models::AdminPayment &p) { return p.clientId.has_value(); });
            ASSERT_NE(paid, feed.end()) << "the demo school's feed has no payment of a client";
            sheets.append({QStringLiteral("sheet-client-detail-feed"),
                           clientDetailSheet(Payments::feedClient(*paid->clientId, paid->clientName, paid->clientPhone,
                                                                  paid->clientEmail, paid->ltv))});
        }
        walk.sheets(sheets, [&](Window::SheetHost *host, const QString &name) {
            ASSERT_TRUE(host->content()) << name.toStdString();
            auto *card = host->findChild<Ui::CardFrame *>();
            ASSERT_TRUE(card) << name.toStdString();
            EXPECT_TRUE(view.rect().contains(card->geometry()))
                << name.toStdString() << " at " << size.width() << "×" << size.height();
            check(host, name, 0);
        });
    }
    expectNoFaults();
}

TEST_F(SizeWalk, EveryStudentScreenAtTheLeastSizeAndFullHd)
{
    Session &session = ts.session();
    ASSERT_NO_FATAL_FAILURE(signInStudent(session));
    // A course, a homework task of hers for the answer sheet, and a lesson
    // with its video, text and other blocks.
    StudentWork work;
    ASSERT_NO_FATAL_FAILURE(findStudentWork(session, CourseChoice::first, work, true));

    // Her first chat holds a word wider than any bubble.
    const auto chats = await(Api::clientChats(token()));
    ASSERT_TRUE(chats.ok() && !chats.value->isEmpty());
    ASSERT_TRUE(await(Api::sendClientMessage(chats.value->first().id, QStringLiteral("Оченьдлинноеслово").repeated(6),
                                             token()))
                    .ok());

    const auto window = shownStudentWindow(session, kFullHd);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), TestSupport::deadlineMs()));
    walked = window.get();
    kitLooks = true;
    for (const QSize size : {leastSize(), kFullHd}) {
        walkSize = size;
        window->resize(size);
        waitUntilIdle();
        ASSERT_EQ(window->size(), size);
        ASSERT_NO_FATAL_FAILURE(walkStudentWindow(
            *window, session, work.course, work.videoLesson, work.task, [&](QWidget *screen, const StudentStop &stop) {
                if (stop.kind == StudentStop::answerSheet) {
                    EXPECT_LE(screen->width(), size.width()) << size.width();
                    EXPECT_LE(screen->height(), size.height()) << size.height();
                }
                check(screen, studentStopName(stop), 0);
            }));
    }
    walked = nullptr;
    expectNoFaults();
}
