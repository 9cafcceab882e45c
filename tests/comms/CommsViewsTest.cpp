// The section over the demo school (main screen, a channel, one number, at
// 1440×900; a channel in the window from its least size up), and the history
// card's caps and fallbacks.
#include "../shell/ShellFixture.h"
#include "StaffDemoFixture.h"
#include "DashboardWindow.h"
#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"
#include "comms/CommsCenterView.h"
#include "comms/CommsChannelCard.h"
#include "comms/CommsChannelScreen.h"
#include "comms/CommsChartCard.h"
#include "comms/CommsHistoryCard.h"
#include "comms/CommsFormat.h"
#include "comms/CommsHeader.h"
#include "comms/CommsModels.h"
#include "comms/CommsNumberCard.h"
#include "comms/CommsSourcesCard.h"
#include "shell/Session.h"
#include "ui/SegmentedControl.h"
#include "ui/Theme.h"
#include "window/DashboardView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Comms;
using namespace TestSupport;

namespace {

// Gives each test a session that already carries the demo school's token, so a view built on it
// can load at once.
class CommsDemo : public StaffDemoFixture {
protected:
    void SetUp() override
    {
        StaffDemoFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the token is used.
        if (HasFatalFailure())
            return;
        session->setToken(token);
        settleRounds = 10;
    }
};

} // namespace

// Walks one view from the main screen to a channel, on to a single number and back again. The
// steps depend on each other: each wait confirms the state that the next click needs.
TEST_F(CommsDemo, MainScreenChannelAndNumber)
{
    CommsCenterView view(*session);
    Ui::Theme::applyTo(&view);
    view.resize(1440, 900);
    view.show();
    // The cards appear only once the data has arrived. The count is asserted because the code
    // below takes the first card without checking for an empty list.
    ASSERT_TRUE(spinUntil([&] { return view.findChildren<CommsChannelCard *>().size() == 5; }));
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("commsError")));
    EXPECT_FALSE(view.findChildren<CommsSourceRow *>().isEmpty());
    save(view, QStringLiteral("comms-main"));
    // The first card's parent is the grid of channels; the 400 pixel vertical margin scrolls past
    // its edge, so that more of it comes into view than a sliver.
    QWidget *grid = view.findChildren<CommsChannelCard *>().first()->parentWidget();
    view.mainScreen()->scroll()->ensureWidgetVisible(grid, 0, 400);
    save(view, QStringLiteral("comms-main-channels"));
    // An opened source row stays open across a reload.
    view.findChildren<CommsSourceRow *>().first()->toggle();
    // The row is looked up again after the reload, since the earlier widget may have been
    // replaced; what must survive is the opened state, not the pointer.
    view.model().refresh();
    ASSERT_TRUE(spinUntil([&] { return !view.model().loading(); }));
    waitUntilIdle();
    EXPECT_TRUE(view.findChildren<CommsSourceRow *>().first()->isExpanded());

    // A click anywhere on the WhatsApp card opens its screen.
    CommsChannelCard *card = view.findChildren<CommsChannelCard *>().first();
    // Six pixels above the bottom edge, in the middle: a spot near the card's border, to show that
    // the whole surface takes the click.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 6));
    // The screen exists as soon as the click returns, but its three number cards need the
    // channel's data and are waited for.
    ASSERT_TRUE(view.channelScreen());
    ASSERT_TRUE(spinUntil([&] { return view.findChildren<CommsNumberCard *>().size() == 3; }));
    EXPECT_EQ(view.channelScreen()->header()->title()->text(), QStringLiteral("WhatsApp"));
    save(view, QStringLiteral("comms-channel"));

    CommsNumberCard *number = view.findChildren<CommsNumberCard *>().first();
    QTest::mouseClick(number, Qt::LeftButton, {}, QPoint(20, number->height() / 2));
    // The drop from three cards to one is the sign that the single number is shown.
    ASSERT_TRUE(spinUntil([&] { return view.findChildren<CommsNumberCard *>().size() == 1; }));
    // The remaining card leads nowhere further, so it must not carry the arrow.
    EXPECT_FALSE(view.findChildren<CommsNumberCard *>().first()->findChild<QLabel *>(QStringLiteral("chevron")));
    EXPECT_EQ(view.channelScreen()->header()->title()->text(), QStringLiteral("+7 915 200-11-01"));
    save(view, QStringLiteral("comms-number"));

    // Back: the number first, then the channel.
    view.channelScreen()->header()->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return view.findChildren<CommsNumberCard *>().size() == 3; }));
    view.channelScreen()->header()->backButton()->click();
    // Leaving the channel removes its screen at once and starts a reload of the main one. The last
    // wait lets that reload end before the view goes out of scope.
    EXPECT_FALSE(view.channelScreen());
    EXPECT_TRUE(view.model().loading());
    ASSERT_TRUE(spinUntil([&] { return !view.model().loading(); }));
}

// Builds the card straight from records, with no session, so that the counts and the missing
// fields are exact.
TEST(CommsHistoryCard, CapsAndFallbacks)
{
    CommsDetailData d;
    // 75 sendings and 50 failures both exceed what the card lists, so the caps are really reached;
    // the optional fields are left unset to bring out the fallback texts.
    for (int i = 0; i < 75; ++i)
        d.history.append({QString::number(i), "2025-03-07T09:00:00Z", std::nullopt, std::nullopt, "pending", "text",
                          std::nullopt, "s", "S", std::nullopt, std::nullopt, std::nullopt});
    for (int i = 0; i < 50; ++i)
        d.failures.append({QString::number(i), "2025-03-07T09:00:00Z", std::nullopt, QString(), std::nullopt,
                           std::nullopt});
    CommsHistoryCard history(d, "whatsapp", 0, {});
    // The tabs show the full counts, 75 and 50, although the card lists at most 60 sendings or 40
    // failures.
    EXPECT_EQ(history.tabs()->segments(), (QStringList{"Все отправленные 75", "Сбои 50"}));
    EXPECT_EQ(history.rowCount(), 60);
    const QStringList texts = [&] {
        QStringList out;
        for (QLabel *l : history.findChildren<QLabel *>())
            out.append(l->text());
        return out;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("без карточки")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ждёт отправки")));

    // Starts at -1 because the expected tab index is 0, which would otherwise pass without the
    // callback having run.
    int picked = -1;
    CommsHistoryCard failures(d, "whatsapp", 1, [&](int tab) { picked = tab; });
    EXPECT_EQ(failures.rowCount(), 40);
    QStringList failureTexts;
    for (QLabel *l : failures.findChildren<QLabel *>())
        failureTexts.append(l->text());
    EXPECT_TRUE(failureTexts.contains(QStringLiteral("без описания")));
    EXPECT_TRUE(failureTexts.contains(QStringLiteral("Клиентка")));
    // An empty part must take its separator with it and not leave a lone dot.
    EXPECT_FALSE(failureTexts.contains(QStringLiteral("· ")));
    // The card was opened on tab 1, so choosing 0 is a real change and must reach the callback.
    failures.tabs()->setCurrentIndex(0);
    EXPECT_EQ(picked, 0);

    CommsDetailData none;
    CommsHistoryCard empty(none, "email", 0, {});
    EXPECT_EQ(empty.rowCount(), 0);
    // With no records there are no rows, and the last label carries the message in their place.
    EXPECT_TRUE(empty.findChildren<QLabel *>().last()->text() == QStringLiteral("Отправок за период не было."));
}

// The chart's totals stand beside its title while both fit whole, and go
// under it where the card is narrower (a channel's screen at the window's
// least width): their captions are never cut to "66 ушл…".
TEST(CommsChartCard, TheTotalsGoUnderTheTitleRatherThanBeCut)
{
    // The expected side is part of each case: true when the totals must stand below the title,
    // false when they must stay beside it.
    struct Case {
        QString key, word;
        qint64 sent, inbound;
        int width;
        bool under;
    };
    const Case cases[] = {
        {"today", "сегодня", 66, 14, 377, true},    // the card at 480×360
        {"yesterday", "вчера", 66, 14, 377, true},
        {"month", "за 30 дней", 12345, 6789, 377, true},
        {"today", "сегодня", 66, 14, 900, false},
        {"month", "за 30 дней", 12345, 6789, 1200, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.key).arg(c.width).toStdString());
        CommsDetailData d;
        d.period = {c.key, c.key, c.word, c.key};
        d.chart.bucket = QStringLiteral("hour");
        d.chart.totals = {c.sent, c.inbound};
        CommsChartCard card(d);
        // The theme goes on before the height is asked for, since styling can change fonts and so
        // the height for a given width.
        Ui::Theme::applyTo(&card);
        card.resize(c.width, card.heightForWidth(c.width));
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card, TestSupport::deadlineMs()));
        // Pending layout requests are delivered by hand so that the positions measured below are
        // final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        auto *title = card.findChild<QLabel *>(QStringLiteral("chartTitle"));
        ASSERT_TRUE(title);
        const QString captions[] = {QStringLiteral("ушло ") + c.word, QStringLiteral("пришло ") + c.word};
        for (const QString &caption : captions) {
            // Looks for the caption whole or shortened: a label reading "ушло сег…" loses its
            // ellipsis and still matches the start of "ушло сегодня". A cut caption is thus found
            // and reported as cut by the comparison below, not as missing. Empty labels are
            // skipped because every string starts with an empty one.
            QLabel *shown = nullptr;
            for (QLabel *l : card.findChildren<QLabel *>()) {
                QString text = l->text();
                if (text.endsWith(QChar(0x2026)))
                    text.chop(1);
                if (!text.isEmpty() && caption.startsWith(text))
                    shown = l;
            }
            ASSERT_TRUE(shown) << caption.toStdString();
            EXPECT_EQ(shown->text().toStdString(), caption.toStdString()) << "the caption is cut";
            // The label and the title may have different parents, so both are mapped to the card
            // before their heights are compared.
            const int top = shown->mapTo(&card, QPoint(0, 0)).y();
            const int titleBottom = title->mapTo(&card, QPoint(0, title->height())).y();
            EXPECT_EQ(top > titleBottom, c.under) << caption.toStdString() << " at " << top << ", the title ends at "
                                                 << titleBottom;
        }
    }
}

namespace {

// The scroll areas inside `root` that scroll sideways, with how far, and the
// widest least widths that hold them open.
QStringList sidewaysScrolls(QWidget *root)
{
    // Returns one line of text for each offending area, so an empty list means a fit and a failed
    // test can print what is too wide.
    QStringList found;
    // findChildren leaves out the root itself, so a root that is a scroll area is added
    // separately.
    QList<QAbstractScrollArea *> areas = root->findChildren<QAbstractScrollArea *>();
    if (auto *self = qobject_cast<QAbstractScrollArea *>(root))
        areas.prepend(self);
    for (QAbstractScrollArea *area : areas) {
        // Hidden areas may keep the geometry of an earlier window size and would give false
        // reports.
        if (!area->isVisible())
            continue;
        int over = area->horizontalScrollBar()->maximum();
        // A QScrollArea is also judged by its content's width, and the larger overflow counts:
        // content 520 wide in a viewport of 463 gives 57 even if the scroll bar's range is still
        // 0.
        if (auto *scroll = qobject_cast<QScrollArea *>(area); scroll && scroll->widget())
            over = std::max(over, scroll->widget()->width() - area->viewport()->width());
        if (over <= 0)
            continue;
        // What holds it open: the widest least width at each depth.
        QStringList chain;
        QWidget *w = area->viewport();
        // Goes down from the viewport into the visible child with the widest least width, and
        // stops where there is none or after ten levels. Among equals the first child wins.
        for (int depth = 0; w && depth < 10; ++depth) {
            QWidget *widest = nullptr;
            // Only direct children are compared, so that the chain names each level in turn and
            // does not jump to a deep descendant.
            for (QWidget *c : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (c->isVisible() && (!widest || c->minimumSizeHint().width() > widest->minimumSizeHint().width()))
                    widest = c;
            if (widest)
                chain << QStringLiteral("%1(%2)").arg(QString::fromLatin1(widest->metaObject()->className()))
                             .arg(widest->minimumSizeHint().width());
            w = widest;
        }
        found << QStringLiteral("%1 by %2: %3")
                     .arg(QString::fromLatin1(area->metaObject()->className())).arg(over).arg(chain.join(QStringLiteral(" > ")));
    }
    return found;
}

} // namespace

// A channel's screen (its numbers, chart, senders and history) fits the
// section at the window's least size and wider: nothing in it, nor the
// section around it, scrolls sideways; also where it was opened in a wide
// window and the window was narrowed after (the centre's own page, hidden
// behind it, was left laid out for the wide window).
TEST_F(CommsDemo, TheChannelScreenFitsItsSectionAtEverySize)
{
    Nav::MemoryDefaults defaults;
    // The defaults are declared before the window, so they are destroyed after it.
    const auto window = shownDashboard(*session, defaults, QSize(480, 360));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), TestSupport::deadlineMs()));
    window->setSection(Window::Section::comms);
    auto *comms = qobject_cast<CommsCenterView *>(window->sectionWidget(Window::Section::comms));
    ASSERT_TRUE(comms);
    ASSERT_TRUE(spinUntil([&] { return comms->model().data().has_value(); }));
    ASSERT_FALSE(comms->model().data()->channels.isEmpty());
    // Climbs to the frame around the section so that the areas outside the view are checked too;
    // without such a frame the climb ends at the topmost widget.
    QWidget *frame = comms;
    while (frame->parentWidget() && frame->objectName() != QLatin1String("sectionFrame"))
        frame = frame->parentWidget();
    // Opening at the least size and at a wide one are separate cases, because the page behind
    // keeps the layout of the size at which it was hidden.
    for (const QSize openedAt : {QSize(480, 360), QSize(1280, 800)}) {
        window->resize(openedAt);
        waitUntilIdle();
        comms->model().openChannel(comms->model().data()->channels.first());
        ASSERT_TRUE(
            spinUntil([&] { return comms->channelScreen() && !comms->findChildren<CommsNumberCard *>().isEmpty(); }));
        // Each period, its figures as long as they come.
        for (const CommsPeriodOption &period : commsPeriods()) {
            comms->model().setPeriod(period.id);
            // Having data is not enough after a change of period, as figures of the previous one
            // may still be held; the load must also have ended.
            ASSERT_TRUE(spinUntil([&] {
                return comms->model().channelModel() && comms->model().channelModel()->data()
                       && !comms->model().channelModel()->loading();
            }));
            waitUntilIdle();
            // The sizes grow within a period, and the next period starts again at 480×360 after
            // 1440×900, so narrowing an open screen is covered as well.
            for (const QSize size : {QSize(480, 360), QSize(640, 480), QSize(900, 700), QSize(1440, 900)}) {
                SCOPED_TRACE(QStringLiteral("opened at %1×%2, %3 at %4×%5")
                                 .arg(openedAt.width()).arg(openedAt.height())
                                 .arg(period.label).arg(size.width()).arg(size.height())
                                 .toStdString());
                window->resize(size);
                waitUntilIdle();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                // A window can refuse a size below its minimum; the check below would then pass
                // for a width that was never shown.
                ASSERT_EQ(window->size(), size);
                const QStringList sideways = sidewaysScrolls(frame);
                EXPECT_TRUE(sideways.isEmpty()) << sideways.join(QLatin1Char('\n')).toStdString();
            }
        }
        // The first period is restored and the channel closed, so that the second round opens its
        // screen from the main page as the first did.
        comms->model().setPeriod(commsPeriods().first().id);
        comms->model().back();
        waitUntilIdle();
    }
}
