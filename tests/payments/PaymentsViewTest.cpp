/*
 * Drives a payments view by mouse, keyboard and direct calls, and checks the feed, the count pill
 * and the chips against the payments held by the session. The fixture fills the session and gives
 * the view the session together with the payments part of the view state, where the chosen tab and
 * query are read back. A test then changes the session or the view, runs the event loop and reads
 * the feed's rows, or a card's widget by its key. Loads go to a stub server, and tests wait for
 * its request record because a request arrives later than the call that starts it.
 */
#include "Await.h"
#include "Fixtures.h"
#include "PaymentsViewParts.h"
#include "StubServer.h"
#include "nav/UserDefaults.h"
#include "nav/ViewState.h"
#include "payments/CardKit.h"
#include "payments/HeaderParts.h"
#include "payments/LazyFeed.h"
#include "payments/PaymentsView.h"
#include "shell/Session.h"

#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Payments;
using namespace TestSupport;

namespace {

Models::AdminPayment payment(const QString &id, const QString &name, qint64 ageSeconds)
{
    // One amount for all, so the payments of a test differ by id, name and age, plus whatever the
    // test sets afterwards.
    return paidPayment(id, name, 4990, ageSeconds);
}

class PaymentsSection : public ::testing::Test, protected StubHolder, protected PaymentsViewParts {
protected:
    // The stub and its answers are in place before the session gets a token and the view exists,
    // so a load started by either would meet the stub. The payments are set directly in the
    // session, which is why the feed has rows without any request.
    void SetUp() override
    {
        stub.makeCurrent();
        stub.on("GET", "/api/admin/unpaid", StubReply::json(R"({"items":[]})"));
        stub.fallback([](const Httpd::Request &) { return StubReply::json(R"({"items":[]})"); });
        session.setToken(QStringLiteral("tk"));
        // The ages are a minute, two hours and about 2.3 days (200000 s), so "c" falls on an
        // earlier day than "a".
        session.setPayments({payment("a", "Анна Иванова", 60), payment("b", "Борис", 7200), payment("c", "Вера", 200000)});
        view = std::make_unique<PaymentsView>(session, nav, states.payments);
        view->resize(1440, 900);
        view->show();
        QCoreApplication::processEvents();
    }
    // Cast to int so that expectations compare it with plain int literals.
    int requestsTo(const QByteArray &path) { return int(stub.requestsTo(path).size()); }
};

} // namespace

TEST_F(PaymentsSection, ShowingLoadsNothingATabChangeReloads)
{
    // One more round of events gives a queued load the chance to start before the record is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(stub.requests().isEmpty()) << "showing the section starts no load";
    QSignalSpy spy(view.get(), &PaymentsView::reloadStarted);
    QTest::mouseClick(view->tabSwitch(), Qt::LeftButton, {}, view->tabSwitch()->tabRect(PaymentsTab::unpaid).center());
    EXPECT_EQ(states.payments.paymentsTab, PaymentsTab::unpaid);
    // The signal is expected by the time the click returns, so there is no wait here; the request
    // itself needs one.
    ASSERT_EQ(spy.size(), 1);
    ASSERT_TRUE(TestSupport::spinUntil([&] { return requestsTo("/api/admin/unpaid") == 1; }));
    view->setTab(PaymentsTab::paid);
    // At least one, not exactly one: the test leaves open how many deals requests a paid reload
    // sends.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return requestsTo("/api/admin/sales/deals") >= 1; }));
    EXPECT_EQ(spy.size(), 2);
}

TEST_F(PaymentsSection, SearchCountsAndClears)
{
    EXPECT_EQ(view->countPill()->text(), "3");
    EXPECT_FALSE(view->searchField()->clearButton()->isVisible());
    QTest::keyClicks(view->searchField()->edit(), QStringLiteral("zzz"));
    // Read without running the event loop: the query, the count and the rows must follow the
    // keystroke at once.
    EXPECT_EQ(states.payments.payQuery, "zzz");
    EXPECT_EQ(view->countPill()->text(), "0");
    EXPECT_TRUE(view->feed()->rows().isEmpty());
    EXPECT_TRUE(view->searchField()->clearButton()->isVisible());
    QTest::mouseClick(view->searchField()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(states.payments.payQuery.isEmpty());
    EXPECT_EQ(view->countPill()->text(), "3");
    EXPECT_FALSE(view->searchField()->clearButton()->isVisible());
}

TEST_F(PaymentsSection, AKeystrokeThatRenumbersADaysCardsKeepsTheirWidgets)
{
    // Three payments of one Moscow day, numbered 3, 2, 1 from the newest.
    const auto at = [](const QString &id, const QString &name, int hourUtc) {
        Models::AdminPayment p = payment(id, name, 0);
        // 9, 8 and 7 o'clock UTC are 12, 11 and 10 in Moscow, so the three stay within one day and
        // its numbering.
        p.createdAt = QDateTime(QDate(2024, 3, 5), QTime(hourUtc, 0), QTimeZone::utc());
        return p;
    };
    session.setPayments({at("x", "Анна Иванова", 9), at("y", "Борис", 8), at("z", "Анна Белова", 7)});
    QCoreApplication::processEvents();
    // Gives no number both when the feed has no card for the key and when the card has no number
    // disc, so a missing card fails the comparison instead of crashing.
    const auto numberOf = [&](const char *key) -> std::optional<int> {
        QWidget *card = view->feed()->widgetFor(QString::fromLatin1(key));
        auto *disc = card ? card->findChild<GradientDisc *>(kCardNumberName) : nullptr;
        return disc ? disc->number() : std::nullopt;
    };
    ASSERT_EQ(numberOf("x"), 3);
    ASSERT_EQ(numberOf("z"), 1);
    QWidget *x = view->feed()->widgetFor(QStringLiteral("x"));
    QWidget *z = view->feed()->widgetFor(QStringLiteral("z"));

    // The lower-case query finds both "Анна" payments and drops "Борис". Two cards are left in the
    // day, so x goes from 3 to 2 while z, the oldest, stays 1; x must take its new number in the
    // widget it already has.
    view->setQuery(QStringLiteral("анна"));
    EXPECT_EQ(view->feed()->widgetFor(QStringLiteral("x")), x);
    EXPECT_EQ(view->feed()->widgetFor(QStringLiteral("z")), z);
    EXPECT_EQ(numberOf("x"), 2);
    EXPECT_EQ(numberOf("z"), 1);
    EXPECT_EQ(view->feed()->widgetFor(QStringLiteral("y")), nullptr);

    view->setQuery(QString());
    EXPECT_EQ(view->feed()->widgetFor(QStringLiteral("x")), x);
    EXPECT_EQ(numberOf("x"), 3);
    // Only the number of y is checked, not its pointer: its card left the feed during the search.
    EXPECT_EQ(numberOf("y"), 2);
}

TEST_F(PaymentsSection, APaymentChangedUnderAKeptRowShowsItsNewState)
{
    // A reload brings the same payments with one of them changed: the search
    // stays, the changed card is built again from the new record and goes to
    // its new day; the unchanged ones keep their widgets.
    const auto at = [](const QString &id, const QString &name, const QDate &day) {
        Models::AdminPayment p = payment(id, name, 0);
        p.createdAt = QDateTime(day, QTime(9, 0), QTimeZone::utc());
        return p;
    };
    const QDate day(2024, 3, 5);
    session.setPayments({at("x", "Анна Иванова", day), at("y", "Анна Белова", day), at("z", "Борис", day)});
    QCoreApplication::processEvents();
    view->setQuery(QStringLiteral("анна"));
    // Writes the feed as short text: "|" for a day divider, otherwise the key with its number, so
    // "x2" is card x numbered 2.
    const auto keys = [&] {
        QStringList out;
        for (const auto &r : view->feed()->rows())
            out << (r.kind == FeedRow::Kind::divider ? QStringLiteral("|") : r.key + QString::number(r.number));
        return out;
    };
    ASSERT_EQ(keys(), (QStringList{"|", "x2", "y1"}));
    QWidget *x = view->feed()->widgetFor(QStringLiteral("x"));
    QWidget *y = view->feed()->widgetFor(QStringLiteral("y"));
    ASSERT_TRUE(x && y);

    // The same count of payments: y is renamed and a day older.
    session.setPayments({at("x", "Анна Иванова", day), at("y", "Анна Смирнова", day.addDays(-1)), at("z", "Борис", day)});
    QCoreApplication::processEvents();
    // With y moved to 4 March, each day holds one match: x drops from 2 to 1 and y is 1 under its
    // own divider. z stays filtered out by the query.
    EXPECT_EQ(keys(), (QStringList{"|", "x1", "|", "y1"}));
    EXPECT_EQ(view->feed()->widgetFor(QStringLiteral("x")), x);
    QWidget *renamed = view->feed()->widgetFor(QStringLiteral("y"));
    ASSERT_TRUE(renamed);
    // The text is searched rather than the pointer compared, because a new card may be allocated
    // at the address of the old one.
    bool shown = false;
    for (const QLabel *label : renamed->findChildren<QLabel *>())
        shown = shown || label->text().contains(QStringLiteral("Анна Смирнова"));
    EXPECT_TRUE(shown) << "the card shows the changed record";
    EXPECT_EQ(view->countPill()->text(), "2");
}

TEST_F(PaymentsSection, LoadingStatesAndTabPieces)
{
    session.setPayments({});
    session.setPaymentsLoading(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->feed()->rows().isEmpty());
    EXPECT_TRUE(view->countPill()->isVisible());
    EXPECT_FALSE(view->sourceChips().first()->isVisible()) << "no source chips on the paid tab";
    view->setTab(PaymentsTab::unpaid);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->countPill()->isVisible()) << "no count pill on the unpaid tab";
    EXPECT_TRUE(view->sourceChips().first()->isVisible());
}

#include "platform/ExternalUrl.h"

TEST_F(PaymentsSection, WebPagesOpenOnlyServerPathsOfTheService)
{
    QList<QUrl> opened;
    // The opener captures a local list by reference, so it has to be replaced before the test
    // returns.
    Platform::setExternalOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    view->openWebPage(QStringLiteral("admin/bonuses"));       // not a server path
    view->openWebPage(QStringLiteral("/admin/bonuses"));
    Platform::setExternalOpener({});
    // An assertion, since the next line reads the first element.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), stub.baseUrl() + QStringLiteral("/admin/bonuses"));
}

TEST_F(PaymentsSection, EveryStopOfTabShowsTheFocus)
{
    view->activateWindow();
    // Keyboard focus needs an active window; without one focusWidget() would be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), TestSupport::deadlineMs()));
    const auto picture = [](QWidget *w) {
        QCoreApplication::processEvents();
        return w->grab().toImage();
    };
    QSet<QString> kinds;
    QWidget *first = nullptr;
    // The bound ends the walk even if Tab does not come back to the first stop.
    for (int stop = 0; stop < 40; ++stop) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (focused == first)
            break; // round the whole section
        if (!first)
            first = focused;
        ASSERT_TRUE(view->isAncestorOf(focused));
        // What shows the mark: the widget with what it lies on.
        QWidget *shown = focused->parentWidget();
        const QImage with = picture(shown);
        // The same area is taken with and without focus, so any difference is the mark.
        focused->clearFocus();
        const QImage without = picture(shown);
        EXPECT_NE(with, without) << "no focus mark on " << focused->metaObject()->className() << " at stop " << stop;
        // Focus is put back so the next Tab goes on from this stop, and with the Tab reason, as if
        // the key had brought it.
        focused->setFocus(Qt::TabFocusReason);
        kinds << QString::fromLatin1(focused->metaObject()->className());
    }
    // The tabs, the period chips, the search field and the cards' rows.
    for (const char *kind : {"Payments::TabSwitch", "Ui::PeriodChip", "QLineEdit", "QWidget"})
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind << " never took the focus";
}

// Letters typed and taken back, the foreign switch and a new list between
// them: the feed always shows exactly the rows a view opened on that search
// shows (the searches kept for narrowing and typing back never show stale
// hits).
TEST_F(PaymentsSection, TypingForwardAndBackShowsWhatAFreshSearchShows)
{
    QList<Models::AdminPayment> list;
    const char *names[] = {"Анна Иванова", "Ангелина Ким", "Жанна Ли", "Борис", "анна"};
    const char *phones[] = {"+7 (912) 345-67-89", "+380 44 123 4567", "+7 912 3", "9-1-2-3-4"};
    for (int i = 0; i < 60; ++i) {
        list << payment(QStringLiteral("p%1").arg(i), QString::fromUtf8(names[i % 5]), 600 * i);
        // Names repeat every 5 payments and phones change every 5, so 20 payments cover all pairs
        // and 60 cover them three times. For i = 7 that is "Жанна Ли" with "+380 44 123 4567".
        list.last().clientPhone = QString::fromUtf8(phones[(i / 5) % 4]);
    }
    session.setPayments(list);
    QCoreApplication::processEvents();
    const auto keys = [](const PaymentsView &v) {
        QStringList out;
        for (const auto &r : v.feed()->rows())
            out << r.key;
        return out;
    };
    struct Step {
        const char *query;
        bool foreignOnly;
        bool newList;
    };
    // The steps lengthen and shorten a query, flip the switch under unchanged text, swap the list
    // in mid-search, and go from letters to phone digits and to an empty query.
    const Step steps[] = {{"а", false, false},    {"ан", false, false},   {"анн", false, false}, {"ан", false, false},
                          {"анн", false, false},  {"анн", true, false},   {"ан", true, false},   {"ан", false, false},
                          {"анн", false, true},   {"ан", false, false},   {"912", false, false}, {"9123", false, false},
                          {"912", false, false},  {"", true, false},      {"а", true, false},    {"", false, false}};
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.query) + (s.foreignOnly ? " foreign" : "") + (s.newList ? " new list" : ""));
        if (s.newList) {
            // Removing the first payment shifts the rest, so index 3 is now p4, formerly "анна".
            // The change stays for the later steps.
            list.removeAt(0);
            list[3].clientName = QStringLiteral("Анна Новая");
            session.setPayments(list);
            QCoreApplication::processEvents();
        }
        // The switch goes before the query, so a step changing both passes through the old text
        // with the new switch: "912" with foreign on, before the query is emptied.
        view->setForeignOnly(s.foreignOnly);
        view->setQuery(QString::fromUtf8(s.query));
        QCoreApplication::processEvents();

        Nav::MemoryDefaults freshDefaults;
        Nav::ViewStates freshStates{freshDefaults};
        // Set before the view is built, so it opens on this search and has no earlier one to
        // reuse. It shares the session, hence the same payments, but has its own state, so the
        // view under test is not disturbed.
        freshStates.payments.payQuery = QString::fromUtf8(s.query);
        freshStates.payments.foreignOnly = s.foreignOnly;
        PaymentsView fresh(session, nav, freshStates.payments);
        fresh.resize(1440, 900);
        fresh.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(keys(*view), keys(fresh));
        EXPECT_EQ(view->countPill()->text(), fresh.countPill()->text());
    }
}
