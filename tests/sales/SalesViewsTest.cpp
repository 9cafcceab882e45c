// The sales widgets over a session: the stat card's rows, the revenue block's
// switches and expansion, the unpaid block and the section; then the screens
// against the demo school, saved as pictures.
#include "../shell/ShellFixture.h"
#include "StaffDemoFixture.h"
#include "Await.h"
#include "DemoProcess.h"
#include "api/Auth.h"
#include "base/Clock.h"
#include "base/MoscowTime.h"
#include "nav/ViewState.h"
#include "sales/MoneyCards.h"
#include "sales/ProductRowsModel.h"
#include "sales/RevenueBlock.h"
#include "sales/SalesView.h"
#include "sales/StatCard.h"
#include "sales/UnpaidHero.h"
#include "shell/Session.h"
#include "ui/Buttons.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QTableView>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Sales;
using namespace TestSupport;

namespace {

const QString nb = QString(QChar(0x00A0));

QDateTime moscow(int y, int mo, int d, int h = 12, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Lumera::Msk::zone()).toUTC();
}

// Without a title argument the payment has no course at all, which is not the same as an empty
// course name.
Models::AdminPayment pay(const QString &id, double amount, const QDateTime &at, std::optional<QString> title = {},
                         const QString &status = QStringLiteral("paid"))
{
    Models::AdminPayment p;
    p.id = id;
    p.amount = amount;
    p.createdAt = at;
    p.courseTitle = std::move(title);
    p.status = status;
    p.clientName = QStringLiteral("Анна");
    return p;
}

// Fixes the application's clock at noon on 15 March 2025, Moscow time, so that "today", "this
// month" and the 90-day average have known values in each widget test.
class SalesWidgets : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        now = moscow(2025, 3, 15, 12);
        // The clock reads the member on each call rather than a copy, so now must be set first.
        // The function also holds a pointer to the fixture.
        TestSupport::setClock([this] { return now; });
    }
    void TearDown() override
    {
        // The clock has to be given back here, because its function points into this fixture,
        // which is destroyed after the test; a later call would read freed memory.
        TestSupport::setClock({});
        ShellFixture::TearDown();
    }
    QDateTime now;
};

} // namespace

TEST_F(SalesWidgets, StatCardRows)
{
    StatCard card;
    // One parameter set is changed step by step and passed again, so what an earlier step turned
    // on, such as the net row, remains on in the later ones.
    StatCardParams p;
    p.title = QStringLiteral("Сегодня");
    p.amount = 0;
    p.accent = Qt::blue;
    p.countLabel = QStringLiteral("сделок");
    card.setParams(p);
    // A zero amount is still shown as money, while a count that was not given leaves its row
    // empty.
    EXPECT_EQ(card.amountText(), "0" + nb + "₽");
    EXPECT_TRUE(card.countText().isEmpty());
    EXPECT_FALSE(card.comparisonShown());
    EXPECT_FALSE(card.netShown());
    EXPECT_EQ(card.titleSymbol(), "creditcard");
    EXPECT_EQ(card.amountColor(), Ui::Theme::primaryText());

    p.count = 1;
    p.extra = QStringLiteral("1 зацепок · 1 сделок");
    p.showNet = true;
    // The hint is text for the comparison row, and that row appears once a delta is set.
    p.avg90Hint = QStringLiteral("100") + nb + "₽";
    card.setParams(p);
    EXPECT_EQ(card.countText(), "1 сделок");
    EXPECT_EQ(card.extraText(), "1 зацепок · 1 сделок");
    EXPECT_FALSE(card.comparisonShown()) << "a hint alone shows no comparison";
    EXPECT_EQ(card.netText(), "0" + nb + "₽");
    EXPECT_EQ(card.netCaption(), "чистыми");

    struct Row {
        double delta;
        const char *symbol;
        const char *text;
        QColor color;
    };
    // The limits are those of the delta look: 3 and -3 are coloured, 2.9 is not. Coloured and
    // neutral rows alternate on one card, so a colour left over from the previous parameters would
    // be noticed.
    const Row rows[] = {
        {3, "arrow.up.right", "+3%", QColor::fromRgbF(0.2f, 0.62f, 0.36f)},
        {2.9, "minus", "+3%", Ui::Theme::secondaryText()},
        {-3, "arrow.down.right", "-3%", QColor::fromRgbF(0.85f, 0.25f, 0.35f)},
        {-0.3, "minus", "-0%", Ui::Theme::secondaryText()},
        {0, "minus", "+0%", Ui::Theme::secondaryText()},
    };
    for (const Row &r : rows) {
        p.deltaVs90 = r.delta;
        card.setParams(p);
        EXPECT_TRUE(card.comparisonShown());
        EXPECT_EQ(card.comparisonSymbol(), r.symbol) << r.delta;
        EXPECT_EQ(card.comparisonText(), r.text) << r.delta;
        EXPECT_EQ(card.comparisonColor(), r.color) << r.delta;
        EXPECT_EQ(card.comparisonHint(), "Средний за 90 дней: 100" + nb + "₽");
    }

    // The forecast flag changes the title symbol, gives the amount the accent colour and rewords
    // the net caption. The net is 91% of the amount: 10 000 gives 9 100.
    p.forecast = true;
    p.amount = 10000;
    card.setParams(p);
    EXPECT_EQ(card.titleSymbol(), "chart.line.uptrend.xyaxis");
    EXPECT_EQ(card.amountColor(), QColor(Qt::blue));
    EXPECT_EQ(card.netText(), "9" + nb + "100" + nb + "₽");
    EXPECT_EQ(card.netCaption(), "чистыми при темпе");
}

TEST_F(SalesWidgets, RevenueBlockSwitchesAndExpansion)
{
    Session session;
    // The statistics are set before the block is built, so the block must read the session's
    // present state when it is constructed and not just wait for a change. The average is 9000 /
    // 90 = 100 and today has nothing, hence -100%.
    session.setStatsPayments({pay("old", 9000, now.addDays(-50))});
    RevenueBlock block(session);
    EXPECT_EQ(block.todayCard()->comparisonText(), "-100%");
    EXPECT_EQ(block.todayCard()->comparisonHint(), "Средний за 90 дней: 100" + nb + "₽");
    EXPECT_TRUE(block.todayCard()->extraText().isEmpty()) << "no leads or deals counted before their lists arrive";
    EXPECT_EQ(block.todayCard()->toolTip(), "отладка: сумма=0 шт=0 из 1 оплат за 90 дней");
    EXPECT_FALSE(block.forecastMonthCard()->comparisonShown());
    // isHidden() reads the card's own flag, so it works though the block is never shown in this
    // test; isVisible() would be false both folded and expanded.
    EXPECT_TRUE(block.avgCheckCard()->isHidden());
    EXPECT_FALSE(block.todayCard()->netShown());
    EXPECT_EQ(block.forecastColumn()->toolTip(), "Нажмите, чтобы раскрыть прогноз");

    QList<bool> asked;
    // The signal carries the wanted state, and the listener applies it as a host would. The list
    // records the requests, which lets the test tell a tap that asks for something from one that
    // does not.
    QObject::connect(&block, &RevenueBlock::expandedRequested, [&](bool on) {
        asked << on;
        block.setExpanded(on);
    });
    block.resize(1000, 600);
    QTest::mouseClick(block.forecastColumn(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(asked, QList<bool>{true});
    EXPECT_TRUE(block.isExpanded());
    EXPECT_FALSE(block.avgCheckCard()->isHidden());
    EXPECT_TRUE(block.todayCard()->netShown());
    EXPECT_EQ(block.forecastColumn()->toolTip(), "Прогноз по текущему темпу");
    // The column opens the forecast but does not close it. Folding is left to the expander button.
    QTest::mouseClick(block.forecastColumn(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(asked, QList<bool>{true}) << "a tap while expanded changes nothing";
    static_cast<QAbstractButton *>(block.expander())->click();
    EXPECT_FALSE(block.isExpanded());

    QStringList layouts;
    QObject::connect(&block, &RevenueBlock::payLayoutRequested, [&](const QString &l) { layouts << l; });
    // An unknown layout name behaves like "nameFirst", so the next click asks for "productFirst".
    block.setPayLayout(QStringLiteral("odd"));
    EXPECT_EQ(block.layoutSwitch()->toolTip(), "Показать продукт крупным");
    block.layoutSwitch()->click();
    block.setPayLayout(QStringLiteral("productFirst"));
    EXPECT_EQ(block.layoutSwitch()->symbol(), "bag.fill");
    block.layoutSwitch()->click();
    // Two clicks give two entries, so setting the layout from code sends no request. If it did, a
    // host that answers requests by calling the setter could be called in a loop.
    EXPECT_EQ(layouts, (QStringList{"productFirst", "nameFirst"}));

    QList<bool> foreign;
    QObject::connect(&block, &RevenueBlock::foreignOnlyRequested, [&](bool on) { foreign << on; });
    block.foreignSwitch()->click();
    // Setting the switch from code changes its symbol and tooltip without a request, so the list
    // still has the single entry from the click.
    block.setForeignOnly(true);
    EXPECT_EQ(block.foreignSwitch()->symbol(), "globe.europe.africa.fill");
    EXPECT_EQ(block.foreignSwitch()->toolTip(), "Показаны только зарубежные (не Россия)");
    EXPECT_EQ(foreign, QList<bool>{true});
    EXPECT_EQ(block.todayCard()->comparisonText(), "-100%") << "the switch changes no figure";
}

// The folded forecast is dimmed and blurred whenever it is shown: a hidden
// column gives its effects (and their pictures) up and takes them back when
// shown again, folded or not as it is by then.
TEST_F(SalesWidgets, ForecastDimmedWheneverShownFolded)
{
    // The session is declared before the page, so the page and the block inside it are destroyed
    // first, while the session they refer to still exists.
    Session session;
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *block = new RevenueBlock(session, &page);
    column->addWidget(block);
    ForecastColumn *forecast = block->forecastColumn();
    // The opacity effect sits on the column itself and the blur on the parent of its content. Both
    // are looked up afresh on each call, because a widget owns its effect and deletes it when
    // another is set; a stored pointer could dangle.
    const auto dimmed = [forecast] {
        const QWidget *inner = forecast->content()->parentWidget();
        const bool opacity = qobject_cast<QGraphicsOpacityEffect *>(forecast->graphicsEffect()) != nullptr;
        const bool blur = qobject_cast<QGraphicsBlurEffect *>(inner->graphicsEffect()) != nullptr;
        EXPECT_EQ(opacity, blur) << "the two effects go together";
        return opacity && blur;
    };
    EXPECT_FALSE(block->isExpanded());
    page.resize(1000, 600);
    page.show();
    EXPECT_TRUE(dimmed()) << "folded and shown";
    page.hide();
    EXPECT_FALSE(dimmed()) << "hidden: no effects kept";
    page.show();
    EXPECT_TRUE(dimmed()) << "shown again, still folded";

    page.hide();
    block->setExpanded(true);
    page.show();
    EXPECT_FALSE(dimmed()) << "expanded while hidden";
    block->setExpanded(false);
    EXPECT_TRUE(dimmed()) << "folded while shown";
    page.hide();
    // Expanding and folding again while hidden ends in the folded state, but the effects must wait
    // for the next show.
    block->setExpanded(true);
    block->setExpanded(false);
    EXPECT_FALSE(dimmed()) << "folded while hidden: dimmed only when shown";
    page.show();
    EXPECT_TRUE(dimmed());
}

TEST_F(SalesWidgets, FoldedBlockBuildsNoProductRows)
{
    Session session;
    session.setStatsPayments({pay("p", 1500, now, QStringLiteral("Курс"))});
    RevenueBlock block(session);
    ASSERT_FALSE(block.isExpanded());
    ProductsCard *products = block.productsCard();
    EXPECT_TRUE(products->rowTexts().isEmpty());
    // The number of child widgets while folded is the measure for later. Folding again must return
    // to it, which proves that the rows are removed and not merely hidden. No event loop runs in
    // between, so they have to be gone from the tree by the time setExpanded() returns.
    const qsizetype folded = block.findChildren<QWidget *>().size();

    block.setExpanded(true);
    EXPECT_EQ(products->rowTexts().size(), 1);
    EXPECT_FALSE(products->emptyShown());
    // While expanded, the card follows the session and rebuilds its rows on new statistics.
    session.setStatsPayments({pay("p", 1500, now, QStringLiteral("Курс")), pay("q", 700, now, QStringLiteral("Книга"))});
    EXPECT_EQ(products->rowTexts().size(), 2);

    block.setExpanded(false);
    EXPECT_TRUE(products->rowTexts().isEmpty());
    EXPECT_EQ(block.findChildren<QWidget *>().size(), folded);
    // The rows come back from the session's current payments, so the second product is there
    // although the rows were dropped in between.
    block.setExpanded(true);
    EXPECT_EQ(products->rowTexts().size(), 2);
}

TEST_F(SalesWidgets, CardsFollowTheSession)
{
    Session session;
    AvgCheckCard avg(session);
    ProductsCard products(session);
    BonusCard bonus(session);
    UnpaidHero unpaid(session);
    // The products card has no loading text: before the statistics arrive it shows its empty
    // state.
    EXPECT_TRUE(products.emptyShown());
    // The statistics and the unpaid items have not arrived: loading, not "0".
    EXPECT_EQ(bonus.cellText(0, 0), "…");
    EXPECT_EQ(avg.cellText(0, 0), "…");
    EXPECT_EQ(unpaid.todayCard()->amountText(), StatCard::loadingText());
    EXPECT_TRUE(unpaid.todayCard()->countText().isEmpty());
    EXPECT_EQ(avg.headerText(3), "февраль 1–15");

    session.setStatsPayments({pay("p", 1500, moscow(2025, 3, 15, 0, 1), QStringLiteral("Курс"))});
    EXPECT_EQ(avg.cellText(0, 0), "1" + nb + "500");
    EXPECT_FALSE(products.emptyShown());
    // Each row is given as name, today and month, joined with bars. The sale was made today, so
    // both parts are equal.
    EXPECT_EQ(products.rowTexts(), QStringList{"Курс | 1 · 1" + nb + "500" + nb + "₽ | 1 · 1" + nb + "500" + nb + "₽"});
    session.setBonusToday({1500, 0, 3, 0});
    EXPECT_EQ(bonus.cellText(0, 0), "1" + nb + "500" + nb + "₽ · 3 нач.");
    EXPECT_EQ(bonus.cellText(0, 1), "…") << "the month's figure has not arrived";
    // An empty figure that has arrived is a real zero and replaces the dots. The two bonus columns
    // load independently, so one can show a value while the other is still waiting.
    session.setBonusMonth({});
    EXPECT_EQ(bonus.cellText(0, 1), "0" + nb + "₽ · 0 нач.");

    Models::AdminUnpaidItem item;
    item.id = "u1";
    item.source = "lead";
    // Lower case checks that the currency is matched in any case. The paid amount is left unset,
    // which keeps the item open; with one it would vanish from both cards.
    item.currency = "rub";
    item.amount = 4990;
    item.createdAt = moscow(2025, 3, 15, 9);
    session.setUnpaid({item});
    EXPECT_EQ(unpaid.todayCard()->amountText(), "4" + nb + "990" + nb + "₽");
    EXPECT_EQ(unpaid.monthCard()->countText(), "1 не оплачено");
}

TEST_F(SalesWidgets, SectionFollowsPeriodAndPayments)
{
    Session session;
    SalesView view(session);
    // Unlike the unpaid cards, the section shows zeros and its empty text when no payments have
    // been set, not a loading sign.
    EXPECT_EQ(view.todayCard()->value(), "0" + nb + "₽");
    EXPECT_EQ(view.todayCard()->subtitle(), "0 оплат");
    EXPECT_EQ(view.periodCard()->title(), "За период (Текущий месяц)");
    EXPECT_TRUE(view.emptyShown());
    EXPECT_TRUE(view.table()->isHidden());

    session.setPeriod(SalesPeriod::yesterday);
    EXPECT_EQ(view.captionText(), "По продуктам (Вчера)");
    QList<Models::AdminPayment> list;
    // Five products of 100 to 500 roubles add up to 1500. They are dated 14 March, so the period
    // card gets them while the card for today stays at zero.
    for (int i = 0; i < 5; ++i)
        list << pay(QString::number(i), 100 * (i + 1), moscow(2025, 3, 14, 10), QStringLiteral("Курс %1").arg(i));
    session.setPayments(list);
    EXPECT_EQ(view.todayCard()->value(), "0" + nb + "₽");
    EXPECT_EQ(view.periodCard()->value(), "1" + nb + "500" + nb + "₽");
    EXPECT_EQ(view.periodCard()->subtitle(), "5 оплат");
    EXPECT_FALSE(view.emptyShown());
    // Five rows need 40 + 5 × 30 = 190.
    EXPECT_EQ(view.table()->height(), 190);
    // The rows are sorted by sum, largest first, so the product added last leads with 500.
    EXPECT_EQ(view.model()->rows().first().name, "Курс 4");
    EXPECT_EQ(view.model()->data(view.model()->index(0, 2)).toString(), "500" + nb + "₽");
}

// ---------------------------------------------------------------------------
// Against the demo school.

namespace {

class SalesDemo : public StaffDemoFixture {
protected:
    void SetUp() override
    {
        StaffDemoFixture::SetUp();
        // A fatal failure in the base SetUp() returns from that function alone. Without this check
        // the code below would go on and use a session that may not be ready.
        if (HasFatalFailure())
            return;
        // Each load is awaited and must succeed before the test body starts, so the widgets are
        // built over data that has arrived and an empty picture cannot pass for a slow reply.
        ASSERT_TRUE(await(session->loadStats()).ok());
        ASSERT_TRUE(await(session->reloadPayments(true)).ok());
        ASSERT_TRUE(await(session->reloadUnpaid()).ok());
    }

    // Shows the widget at the pictures' size, then saves it.
    void save(QWidget &w, const QString &name)
    {
        w.resize(1440, 900);
        w.show();
        // The window must be on screen before its picture is taken. If it is not exposed in time,
        // the assertion leaves this helper without saving and marks the test failed, but the
        // caller carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, TestSupport::deadlineMs()));
        // The qualified name is needed: this method hides the one in the base class, and a plain
        // call would call itself.
        StaffDemoFixture::save(w, name);
    }
};

} // namespace

TEST_F(SalesDemo, SectionWithRealFigures)
{
    // An empty list would make the checks below fail for a reason that has nothing to do with the
    // view, so the test stops here first.
    ASSERT_FALSE(session->payments().isEmpty());
    SalesView view(*session);
    Ui::Theme::applyTo(&view);
    EXPECT_FALSE(view.emptyShown());
    EXPECT_GT(view.model()->rowCount(), 0);
    // The demo school's exact sums are not fixed here, so the test asks just for a figure other
    // than zero.
    EXPECT_NE(view.periodCard()->value(), "0" + nb + "₽");
    save(view, QStringLiteral("sales-section"));
}

TEST_F(SalesDemo, RevenueBlockExpandedAndBonusCard)
{
    ASSERT_FALSE(session->statsPayments().isEmpty());
    // As the payments section hosts it: at the top of a scrolling page.
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    Ui::Theme::applyTo(&scroll);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *block = new RevenueBlock(*session, page);
    block->setExpanded(true);
    column->addWidget(block);
    // The stretch takes up the spare height, so the block keeps its own size at the top.
    column->addStretch(1);
    // The scroll area takes ownership of the page, which is why it is created with new and not
    // deleted here. The layout is filled beforehand, as Qt asks for a widget handed to a scroll
    // area.
    scroll.setWidget(page);
    EXPECT_NE(block->monthCard()->amountText(), "0" + nb + "₽");
    EXPECT_FALSE(block->avgCheckCard()->isHidden());
    save(scroll, QStringLiteral("sales-revenue-block-expanded"));

    QWidget bonusPage;
    Ui::Theme::applyTo(&bonusPage);
    auto *bonusColumn = new QVBoxLayout(&bonusPage);
    bonusColumn->setContentsMargins(20, 20, 20, 20);
    auto *bonus = new BonusCard(*session, &bonusPage);
    bonusColumn->addWidget(bonus);
    auto *unpaid = new UnpaidHero(*session, &bonusPage);
    bonusColumn->addWidget(unpaid);
    bonusColumn->addStretch(1);
    save(bonusPage, QStringLiteral("sales-bonus-card-and-unpaid"));
}

TEST_F(SalesWidgets, RevenueBlockKeepsTheWindowsSwitches)
{
    Session session;
    // The defaults are kept in memory and must outlive the view states, which in turn must outlive
    // the blocks; the order of declaration ensures both.
    Nav::MemoryDefaults defaults;
    defaults.setValue(QStringLiteral("macStatsExpanded"), true);
    Nav::ViewStates states(defaults);
    {
        // The inner scope destroys the first block before the stored values are read, so what is
        // checked below has been kept outside the widget.
        RevenueBlock block(session, states);
        EXPECT_TRUE(block.isExpanded());
        EXPECT_EQ(block.payLayout(), "nameFirst");
        // No listener is connected here: a block built over view states applies its own clicks,
        // where the block in the earlier test had a listener to answer its requests.
        static_cast<QAbstractButton *>(block.expander())->click();
        block.layoutSwitch()->click();
        block.foreignSwitch()->click();
        EXPECT_FALSE(block.isExpanded());
        EXPECT_EQ(block.payLayout(), "productFirst");
        EXPECT_TRUE(block.foreignOnly());
    }
    EXPECT_EQ(defaults.value(QStringLiteral("macStatsExpanded")), QVariant(false));
    EXPECT_EQ(defaults.value(QStringLiteral("macPayLayout")), QVariant(QStringLiteral("productFirst")));
    // The expansion and the layout are checked in the defaults, while the foreign switch is
    // checked in the view states themselves.
    EXPECT_TRUE(states.payments.foreignOnly);
    // A second block over the same states must start as the first was left: folded, with the
    // symbol of "productFirst".
    RevenueBlock again(session, states);
    EXPECT_FALSE(again.isExpanded());
    EXPECT_EQ(again.layoutSwitch()->symbol(), "bag.fill");
}
