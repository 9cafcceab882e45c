// The "more" directory and the atlas: the fixed tables, the folded search
// over titles and paths, the notification switches, opening a destination
// (a section here, a page of the web administration in the browser), and the
// rule that only a path on the service's own site is ever opened.
#include "Await.h"
#include "Fixtures.h"
#include "TestSession.h"
#include "StubServer.h"
#include "platform/ExternalUrl.h"
#include "shell/NotifSettings.h"
#include "window/AtlasView.h"
#include "window/MoreView.h"
#include "window/WebLinks.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// Flattens the titles in display order. Comparing the list therefore checks the order of groups
// and items as well as their presence.
QStringList itemTitles(const QList<MoreGroup> &groups)
{
    QStringList out;
    for (const MoreGroup &g : groups)
        for (const MoreItem &i : g.items)
            out << i.title;
    return out;
}

QStringList labels(const QList<MoreGroup> &groups)
{
    QStringList out;
    for (const MoreGroup &g : groups)
        out << g.label;
    return out;
}

// Records what would go to the browser.
class OpenerScope {
public:
    // Replaces the process-wide opener, so no real browser starts. Returning true reports a
    // successful opening, which openExternal's callers in these tests rely on.
    OpenerScope()
    {
        Platform::setExternalOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    // The installed lambda holds this, so it has to be removed before the object goes; a later
    // opening would otherwise write into a destroyed list.
    ~OpenerScope() { Platform::setExternalOpener({}); }
    QList<QUrl> opened;
};

} // namespace

// --- the directory's table and search ---

TEST(MoreDirectory, TwentyFiveItemsInFiveGroups)
{
    const QList<MoreGroup> groups = MoreDirectory::build();
    EXPECT_EQ(labels(groups),
              (QStringList{"Разделы приложения", "Роботы и автоматизация", "Обучение", "Аналитика и CRM", "Настройки"}));
    EXPECT_EQ(itemTitles(groups).size(), 25);
    int native = 0;
    // Group ids and item ids share one set. Five groups and 25 items give 30 entries only if no id
    // repeats, because a duplicate would be swallowed and the size would come out lower.
    QSet<QUuid> ids;
    for (const MoreGroup &g : groups) {
        ids.insert(g.id);
        for (const MoreItem &i : g.items) {
            ids.insert(i.id);
            // native is an optional section: with a value the item opens inside the application,
            // without one it opens its web page.
            native += i.native ? 1 : 0;
            EXPECT_TRUE(i.path.startsWith(QStringLiteral("/admin/"))) << i.path.toStdString();
        }
    }
    EXPECT_EQ(native, 8);
    EXPECT_EQ(ids.size(), 30);
    EXPECT_EQ(groups[2].items[0].native, Section::assignments);
    EXPECT_FALSE(groups[2].items[4].native.has_value()); // "Курсы" opens its web page
}

TEST(MoreDirectory, FilterTable)
{
    // Case is ignored, as ПРОДАЖ finding «Воронка продаж» shows, and a group without a matching
    // item is dropped with its label. «settings» occurs in no title, so those two rows match by
    // path. «admin» keeps the whole table, since each path starts with /admin/. Title and path are
    // searched as one string with nothing between them, which is why «интеграция/admin» matches.
    const QList<MoreGroup> all = MoreDirectory::build();
    struct Case {
        const char16_t *query;
        QStringList groups;
        QStringList items;
    } cases[] = {
        {u"", labels(all), itemTitles(all)},
        {u"ПРОДАЖ", {"Разделы приложения", "Аналитика и CRM"}, {"Продажи", "Воронка продаж"}},
        {u"settings", {"Настройки"}, {"Telegram интеграция", "WhatsApp интеграция"}},
        {u"admin", labels(all), itemTitles(all)},
        {u"ёЛКА", {}, {}},
        {u"интеграция/admin", {"Настройки"}, {"Telegram интеграция", "WhatsApp интеграция"}}, // spans title and path
        {u"clients", {"Разделы приложения"}, {"Клиенты"}},
        {u"зацепок", {"Роботы и автоматизация"}, {"Нюфа · доводчик зацепок"}},
    };
    // Labels and titles are compared separately, so a group left behind without items would show
    // up in the first check. The query is printed on failure to tell the rows apart.
    for (const Case &c : cases) {
        const QList<MoreGroup> got = MoreDirectory::filtered(all, QString::fromUtf16(c.query));
        EXPECT_EQ(labels(got), c.groups) << QString::fromUtf16(c.query).toStdString();
        EXPECT_EQ(itemTitles(got), c.items) << QString::fromUtf16(c.query).toStdString();
    }
    // One space: only the titles that hold a space.
    for (const QString &t : itemTitles(MoreDirectory::filtered(all, QStringLiteral(" "))))
        EXPECT_TRUE(t.contains(QLatin1Char(' '))) << t.toStdString();
    // A space counts as text to look for and is not trimmed away. Trimmed, it would be the empty
    // query, which keeps everything, «Пульс» included.
    EXPECT_FALSE(itemTitles(MoreDirectory::filtered(all, QStringLiteral(" "))).contains(QStringLiteral("Пульс")));
}

// --- the "more" view ---

namespace {

// Members are destroyed in reverse order. The view is declared after ts and notif, so it goes
// before the session and before the settings object it was given as a raw pointer; keep that order
// when adding members.
class MoreFixture : public ::testing::Test {
protected:
    // notif and view are built here and not as plain members, so that they come after the settings
    // folder is redirected and the stub is made current. The waiting for exposure matters because
    // the tests send real mouse clicks to the shown window.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("LumeraDirectoryTests"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        stub.makeCurrent();
        notif = std::make_unique<NotifSettings>();
        view = std::make_unique<MoreView>(session, [this](Section s) { chosen << s; }, notif.get());
        view->resize(900, 1400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    }

    QTemporaryDir home;
    StubServer stub;
    TestSession ts;
    // Binds to the session owned by ts, so ts has to be declared above it.
    Session &session = ts.session();
    std::unique_ptr<NotifSettings> notif;
    std::unique_ptr<MoreView> view;
    QList<Section> chosen;
    OpenerScope browser;
};

} // namespace

TEST_F(MoreFixture, EmptyQueryShowsNotificationsAllGroupsAndSignOutLast)
{
    // The notifications come before the directory's five groups. Sign-out has no header in this
    // list and is looked up by its button.
    EXPECT_EQ(view->sectionHeaders(), (QStringList{"Уведомления", "Разделы приложения", "Роботы и автоматизация",
                                                   "Обучение", "Аналитика и CRM", "Настройки"}));
    EXPECT_EQ(view->itemRows().size(), 25);
    ASSERT_NE(view->signOutButton(), nullptr);
    EXPECT_EQ(view->signOutButton()->text(), QStringLiteral("Выйти"));
    // This click comes last because it drops the token. The session is checked straight after it,
    // without a wait, so the sign-out has to take effect within the click.
    QTest::mouseClick(view->signOutButton(), Qt::LeftButton);
    EXPECT_FALSE(session.token().has_value());
}

TEST_F(MoreFixture, QueriesFilterRowsAndHideTheNotifications)
{
    typeText(view->searchField(), QStringLiteral("settings"));
    EXPECT_EQ(view->sectionHeaders(), QStringList{"Настройки"});
    EXPECT_EQ(view->itemRows().size(), 2);

    // setText replaces the whole query in one step, whereas typing again would add to the
    // «settings» already in the field.
    view->searchField()->setText(QStringLiteral("нет такого"));
    EXPECT_TRUE(view->sectionHeaders().isEmpty());
    EXPECT_TRUE(view->itemRows().isEmpty());
    EXPECT_NE(view->signOutButton(), nullptr); // the sign-out section stays

    // The notifications belong to the empty query alone, and a single space is not empty. Once
    // their section is hidden, looking up a switch gives null, so callers must not use the result
    // unchecked.
    view->searchField()->setText(QStringLiteral(" "));
    EXPECT_FALSE(view->sectionHeaders().contains(QStringLiteral("Уведомления")));
    EXPECT_EQ(view->notificationSwitch(QStringLiteral("master")), nullptr);
}

TEST_F(MoreFixture, MasterSwitchDisablesTheOthersWhichKeepTheirValues)
{
    // Leads is switched off first so that the switches differ. With all of them on, the test could
    // not tell kept values from values forced to one state by the master switch.
    QTest::mouseClick(view->notificationSwitch(QStringLiteral("leads")), Qt::LeftButton);
    EXPECT_FALSE(notif->leads());
    QTest::mouseClick(view->notificationSwitch(QStringLiteral("master")), Qt::LeftButton);
    EXPECT_FALSE(notif->master());
    for (const char *key : {"sales", "leads", "messengers", "comments"})
        EXPECT_FALSE(view->notificationSwitch(QLatin1String(key))->isEnabled()) << key;
    // Disabled switches still show their own values: sales on, leads off. Turning master back on
    // enables them again and leaves leads off.
    EXPECT_TRUE(view->notificationSwitch(QStringLiteral("sales"))->isChecked());
    EXPECT_FALSE(view->notificationSwitch(QStringLiteral("leads"))->isChecked());

    QTest::mouseClick(view->notificationSwitch(QStringLiteral("master")), Qt::LeftButton);
    EXPECT_TRUE(notif->master());
    EXPECT_TRUE(view->notificationSwitch(QStringLiteral("sales"))->isEnabled());
    EXPECT_FALSE(view->notificationSwitch(QStringLiteral("leads"))->isChecked());
    // A new QSettings object uses the organization name set in SetUp, so it reads the same store
    // that the switch writes to.
    EXPECT_FALSE(QSettings().value(QStringLiteral("notif.leads")).toBool()); // stored at once
}

TEST_F(MoreFixture, OpeningASectionOrAWebPage)
{
    // The rows are found by title because their positions depend on the table. Both must exist
    // before they are clicked.
    MoreItemRow *payments = nullptr;
    MoreItemRow *bonuses = nullptr;
    for (MoreItemRow *row : view->itemRows()) {
        if (row->item().title == QStringLiteral("Оплаты"))
            payments = row;
        if (row->item().title == QStringLiteral("Бонусы"))
            bonuses = row;
    }
    ASSERT_TRUE(payments && bonuses);
    // «Оплаты» has a native section, so the click reaches the callback and the browser list stays
    // empty. «Бонусы» has none: its path is appended to the server's base address and opened, and
    // chosen keeps its single entry.
    QTest::mouseClick(payments, Qt::LeftButton);
    EXPECT_EQ(chosen, QList<Section>{Section::payments});
    EXPECT_TRUE(browser.opened.isEmpty());

    QTest::mouseClick(bonuses, Qt::LeftButton);
    EXPECT_EQ(chosen.size(), 1);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl(stub.baseUrl() + QStringLiteral("/admin/bonuses")));
}

// --- the atlas ---

TEST(AtlasTable, GroupsLinksAndSectionTiles)
{
    const QList<AtlasGroup> groups = Atlas::webGroups();
    ASSERT_EQ(groups.size(), 6);
    int links = 0;
    for (const AtlasGroup &g : groups)
        links += int(g.links.size());
    EXPECT_EQ(links, 30);
    EXPECT_EQ(groups[2].links[1].title, QString::fromUtf16(u"Нюфа \u00b7 follow-up зацепок"));
    // This path lies outside /admin/, so the prefix that holds for the "more" directory cannot be
    // assumed for atlas links.
    EXPECT_EQ(groups.last().links[1].path, QStringLiteral("/z"));

    const QList<Section> tiles = Atlas::sectionTiles();
    EXPECT_EQ(tiles.size(), 15);
    // The atlas leaves itself out of its own tiles.
    EXPECT_FALSE(tiles.contains(Section::atlas));
    EXPECT_EQ(tiles.first(), Section::pulse);
    EXPECT_EQ(tiles.last(), Section::more);
}

TEST(AtlasTable, ColumnsOfAtLeast190)
{
    // The limits fit tiles of at least 190 with gaps of 10. Two columns need 2·190 + 10 = 390, so
    // 389 still gives one; three need 3·190 + 2·10 = 590; six need 1190, which fits into 1200.
    // Below 190 the count stays at one and does not drop to zero.
    const std::pair<int, int> table[] = {{100, 1}, {389, 1}, {390, 2}, {589, 2}, {590, 3}, {1200, 6}};
    for (const auto &[width, columns] : table)
        EXPECT_EQ(Atlas::columnCount(width), columns) << width;
}

TEST(AtlasViewTest, TilesSwitchSectionsOrOpenPages)
{
    // The stub is current before the view is built, because the tiles' tooltips and links contain
    // its address. chosen is declared before the view, whose callback refers to it.
    StubServer stub;
    stub.makeCurrent();
    OpenerScope browser;
    QList<Section> chosen;
    AtlasView view([&](Section s) { chosen << s; });
    view.resize(1000, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));

    ASSERT_EQ(view.sectionTiles().size(), 15);
    EXPECT_EQ(view.captions().first(), QStringLiteral("РАЗДЕЛЫ ПРИЛОЖЕНИЯ"));
    EXPECT_EQ(view.captions().last(), QStringLiteral("СЛУЖЕБНОЕ"));
    // One caption for the section tiles plus one for each of the six web groups.
    EXPECT_EQ(view.captions().size(), 7);

    AtlasTile *payments = nullptr;
    for (AtlasTile *t : view.sectionTiles()) {
        EXPECT_EQ(t->subtitle(), QStringLiteral("в приложении"));
        if (t->text() == QStringLiteral("Оплаты"))
            payments = t;
    }
    ASSERT_NE(payments, nullptr);
    payments->click();
    EXPECT_EQ(chosen, QList<Section>{Section::payments});
    EXPECT_TRUE(browser.opened.isEmpty());

    AtlasTile *nyufa = nullptr;
    AtlasTile *z = nullptr;
    // Link tiles carry their path as subtitle, where section tiles have a fixed text. That is how
    // the /z tile is found without its title.
    for (AtlasTile *t : view.linkTiles()) {
        if (t->text() == QString::fromUtf16(u"Нюфа \u00b7 follow-up зацепок"))
            nyufa = t;
        if (t->subtitle() == QStringLiteral("/z"))
            z = t;
    }
    ASSERT_TRUE(nyufa && z);
    EXPECT_EQ(nyufa->toolTip(), QStringLiteral("Открыть в браузере: ") + stub.baseUrl().mid(7) +
                                    QStringLiteral("/admin/robots/nyufa"));
    nyufa->click();
    z->click();
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened[0], QUrl(stub.baseUrl() + QStringLiteral("/admin/robots/nyufa")));
    EXPECT_EQ(browser.opened[1], QUrl(stub.baseUrl() + QStringLiteral("/z")));
    EXPECT_EQ(chosen.size(), 1);
}

TEST(AtlasViewTest, GridsFallBackToOneColumnWhenNarrow)
{
    // An empty callback is enough here, as no tile is clicked.
    AtlasView view({});
    view.resize(330, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, TestSupport::deadlineMs()));
    // The layout follows the resize through events, so positions are read after the queue has been
    // processed.
    QApplication::processEvents();
    QList<AtlasTile *> tiles = view.sectionTiles();
    EXPECT_EQ(tiles[0]->x(), tiles[1]->x()); // one column
    view.resize(1100, 800);
    QApplication::processEvents();
    EXPECT_GT(tiles[1]->x(), tiles[0]->x());
    // Five columns need 5·190 + 4·10 = 990 and six need 1190, so a width of 1100 gives five as
    // long as margins take no more than 110. Tile 4 sharing the row of tile 0 shows that at least
    // five fit.
    EXPECT_EQ(tiles[0]->y(), tiles[4]->y()); // five tiles in the first row at this width
}

// --- only paths on the service's own site open ---

TEST(WebLinks, OnlyAPathOnTheOwnSite)
{
    // adminPageUrl builds on the current server's address, so the stub has to be current before
    // the table is checked.
    StubServer stub;
    stub.makeCurrent();
    const QString base = stub.baseUrl();
    // A path must start with exactly one slash. Two slashes would name another host, and text such
    // as ":99/x" would run on from the host part of the base instead of starting a path. A null
    // string gives no address either.
    struct Case {
        QString path;
        bool opens;
    } cases[] = {
        {QStringLiteral("/admin/bonuses"), true},
        {QStringLiteral("/z"), true},
        {QStringLiteral("/admin/deals/7?tab=1#x"), true},
        {QStringLiteral("@evil.example/x"), false}, // would make the base a user name
        {QStringLiteral("//evil.example/x"), false},
        {QStringLiteral("https://evil.example/x"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("admin/x"), false},
        {QStringLiteral(":99/x"), false},
        {QStringLiteral("/admin/a b"), false}, // not a valid address as written
        {QString(), false},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = adminPageUrl(c.path);
        EXPECT_EQ(url.has_value(), c.opens) << c.path.toStdString();
        // EXPECT does not stop the test, so url is tested again before it is used. Comparing the
        // full text shows that the query and fragment of "/admin/deals/7?tab=1#x" survive
        // unchanged.
        if (url && c.opens) {
            EXPECT_EQ(url->toString(), base + c.path);
        }
    }
}

TEST(ExternalUrl, OnlyWebMailAndPhoneAddressesGo)
{
    OpenerScope browser;
    const std::pair<const char *, bool> table[] = {
        {"https://school.example/a", true}, {"http://school.example", true}, {"HTTPS://school.example", true},
        {"mailto:a@b.ru", true},            {"tel:+79160000000", true},     {"sms:+79160000000", true},
        {"file:///etc/passwd", false},      {"javascript:alert(1)", false}, {"smb://host/share", false},
        {"/relative", false},               {"http://", false},
    };
    for (const auto &[text, allowed] : table) {
        EXPECT_EQ(Platform::isExternallyOpenable(QUrl(QString::fromLatin1(text))), allowed) << text;
        EXPECT_EQ(Platform::openExternal(QUrl(QString::fromLatin1(text))), allowed) << text;
    }
    // Six rows of the table are allowed. The count shows that refused addresses did not even reach
    // the opener, which would have recorded them before returning true.
    EXPECT_EQ(browser.opened.size(), 6);
}
