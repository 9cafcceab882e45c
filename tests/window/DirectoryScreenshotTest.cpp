// Renders the clients section with data, the command palette with results,
// the "more" directory and the atlas at 1440×900 under <build>/screenshots/.
#include "Await.h"
#include "Fixtures.h"
#include "DashboardShots.h"
#include "DashboardWindow.h"
#include "TestSession.h"
#include "StubServer.h"
#include "window/CommandPalette.h"
#include "window/DashboardView.h"
#include "window/Overlays.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// Builds the fixed answer for the palette's server search: one object per kind of hit, each with
// an "items" array. The body does not depend on the query, and all three hits show «Анна» in the
// title, so they suit the typed «анна».
QByteArray searchAnswer()
{
    // Gives the hits of all three blocks the same five keys, so a block differs in its values
    // alone.
    auto item = [](const char *id, const char *type, const QString &title, const QString &sub, const char *href) {
        return QJsonObject{{"id", id}, {"type", type}, {"title", title}, {"subtitle", sub}, {"href", href}};
    };
    QJsonObject root{
        {"deals", QJsonObject{{"items", QJsonArray{item("118", "deal", "Сделка №118 · Анна Белова",
                                                        "Курс «Спокойные роды» · 24 900 ₽", "/admin/pipeline/118")}}}},
        {"rawLeads", QJsonObject{{"items", QJsonArray{item("77", "rawLead", "Анна К. (заявка с лендинга)",
                                                           "Telegram · 2 дня назад", "/admin/leads/77")}}}},
        {"messages", QJsonObject{{"items", QJsonArray{item("5", "message", "«Анна, добрый день! Напоминаем…»",
                                                           "Рассылка · 12 мая", "/admin/sender/5")}}}},
    };
    return QJsonDocument(root).toJson();
}

// Puts the data for the shots into the session through its setters. The name Анна recurs in
// clients, threads, payments and unpaid orders, so that one query has matches in each of them.
void fill(Session &s)
{
    // Names are char16_t because they hold Cyrillic; the other strings are plain ASCII. A nullptr
    // in last, phone, email or unick means the value is missing. id and first are converted
    // without a check, so a new row must give both.
    struct Row {
        const char *id;
        const char16_t *first;
        const char16_t *last;
        const char *phone;
        const char *email;
        double ltv;
        const char *unick;
    } rows[] = {
        {"c1", u"Анна", u"Петрова", "+7 916 555-12-34", "anna.petrova@mail.ru", 48900, nullptr},
        {"c2", u"Мария", u"Соколова", "+7 903 211-40-18", "maria.s@yandex.ru", 129700, "mama_masha"},
        {"c3", u"Екатерина", u"Смирнова", "+7 926 700-88-01", nullptr, 12900, nullptr},
        {"c4", u"Анастасия", nullptr, nullptr, "anastasia.volkova88@gmail.com", 0, nullptr},
        {"c5", u"Ольга", u"Новикова", "+7 985 100-20-30", "olga.n@mail.ru", 67300, nullptr},
        {"c6", u"Дарья", u"Морозова", "+7 917 333-44-55", "dasha@morozova.ru", 24900, "dashamama"},
        {"c7", u"Алёна", u"Кузнецова", "+7 915 404-04-04", "alena.k@list.ru", 0, nullptr},
        {"c8", u"Ирина", nullptr, "+7 999 123-45-67", "79991234567@fake.lumera", 4900, nullptr},
        {"c9", u"Юлия", u"Лебедева", "+7 910 246-81-35", "julia.lebedeva@mail.ru", 215400, nullptr},
        {"c10", u"Анна", u"Белова", "+7 921 777-00-11", "belova.a@inbox.ru", 36800, nullptr},
        {"c11", u"Полина", u"Зайцева", nullptr, "polina.z@yandex.ru", 9900, nullptr},
        {"c12", u"Светлана", u"Павлова", "+7 906 550-60-70", nullptr, 51200, "sveta_p"},
        {"c13", u"Виктория", u"Семёнова", "+7 968 120-30-40", "vika.semenova@gmail.com", 18900, nullptr},
        {"c14", u"Ксения", u"Голубева", "+7 977 808-90-10", "ksenia.golubeva@mail.ru", 0, nullptr},
        {"c15", u"Наталья", u"Виноградова", "+7 912 345-67-89", "n.vinogradova@bk.ru", 88400, nullptr},
        {"c16", u"Елена", u"Богданова", "+7 929 111-22-33", "elena.bogdanova@mail.ru", 31500, nullptr},
        {"c17", u"Татьяна", u"Воробьёва", "+7 901 234-56-78", "tanya.vorobyova@ya.ru", 14900, nullptr},
        {"c18", u"Марина", u"Фёдорова", "+7 958 765-43-21", "marina.f@mail.ru", 73600, nullptr},
        {"c19", u"Вера", u"Михайлова", "+7 964 987-65-43", "vera.m@gmail.com", 5900, nullptr},
        {"c20", u"Софья", u"Никитина", "+7 995 222-33-44", "sofia.nikitina@mail.ru", 42100, nullptr},
    };
    QList<Models::AdminClient> list;
    // A null pointer becomes nullopt, not an empty string. c4, for example, ends up with no last
    // name and no phone, while c3 has a phone but no email.
    for (const Row &r : rows) {
        Models::AdminClient c =
            makeClient(QLatin1String(r.id), QString::fromUtf16(r.first),
                       r.last ? std::optional<QString>(QString::fromUtf16(r.last)) : std::nullopt,
                       r.phone ? std::optional<QString>(QString::fromUtf8(r.phone)) : std::nullopt,
                       r.email ? std::optional<QString>(QString::fromLatin1(r.email)) : std::nullopt);
        // ltv and unick are not arguments of makeClient, so they are set on its result. Without a
        // nickname in the row, unick stays as makeClient left it.
        c.ltv = r.ltv;
        if (r.unick)
            c.unick = QString::fromLatin1(r.unick);
        list << c;
    }
    s.setClients(list);
    // These ids have to match rows of the table above; a renumbered row needs the same change
    // here.
    s.setFavoriteIds({"c2", "c5", "c9", "c15"});
    // One thread per channel. Анна is the person's name in t1 and t2, but in t3, from Жанна, the
    // name stands in the message text alone.
    s.setThreads({makeThread("t1", QStringLiteral("Анна Петрова"), QStringLiteral("Спасибо, урок получила!"),
                               Models::AdminChatChannel::tg),
                    makeThread("t2", QStringLiteral("Анна Белова"), QStringLiteral("А когда следующий поток?"),
                               Models::AdminChatChannel::wa),
                    makeThread("t3", QStringLiteral("Жанна"), QStringLiteral("Здравствуйте, Анна!"),
                               Models::AdminChatChannel::email)});
    s.setPayments({makePayment("p1", QStringLiteral("Анна Петрова"), QStringLiteral("Курс «Спокойные роды»"), 24900),
                     makePayment("p2", QStringLiteral("Анна Белова"), QStringLiteral("Марафон «Мама в ресурсе»"), 4900)});
    // u2 has nullopt where u1 has a course title, so the data also covers an unpaid order without
    // one.
    s.setUnpaid({makeUnpaid("u1", QStringLiteral("Анна Смирнова"), QStringLiteral("Йога для беременных"),
                               QStringLiteral("lead")),
                    makeUnpaid("u2", QStringLiteral("Анна Кузнецова"), std::nullopt, QStringLiteral("payment_failed"))});
}

// Settings in a folder of their own and the server the search asks; they
// outlive the window.
struct HomeAndStub {
    QTemporaryDir home;
    StubServer stub;
};

// Bases are built from left to right and destroyed in reverse. HomeAndStub comes first, so the
// folder and the server still exist while DashboardShots is torn down; swapping the two would
// break that.
class DirectoryScreenshots : public ::testing::Test, protected HomeAndStub, protected DashboardShots {
protected:
    // The settings path and the stub server are set up before showDashboard, so whatever the
    // window reads or asks for while it is built already goes to them. The session is filled first
    // as well, which lets the window start with data.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("LumeraScreenshotTests"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        stub.makeCurrent();
        stub.on("GET", "/api/admin/search", StubReply::json(searchAnswer()));
        fill(session);
        // An ASSERT inside showDashboard leaves that function alone. The macro stops SetUp too, so
        // view is not used after a failed start, and gtest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(showDashboard(QStringLiteral(LUMERA_SCREENSHOT_DIR)));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
    }

    // Hides the base's save, hence the qualified call. The picture is taken at the moment of the
    // call, so the state to be shown must be set before it.
    void save(const QString &name) { DashboardShots::save(name, shot()); }
};

} // namespace

// One window serves all the shots, and its state carries over from one step to the next. Each
// detour, the submitted search and the palette, is therefore undone after its last shot.
TEST_F(DirectoryScreenshots, ClientsAtlasMoreAndPalette)
{
    view->setSection(Section::clients);
    save(QStringLiteral("clients-section"));

    // A submitted search: the session holds the server's answer for "анна".
    const QList<Models::AdminClient> everyone = session.clients();
    // Stands in for the server's filtering. The match is exact and in the stored spelling, so it
    // finds c1 and c10, but not Анастасия.
    QList<Models::AdminClient> found;
    for (const Models::AdminClient &c : everyone) {
        if (c.firstName == QStringLiteral("Анна"))
            found << c;
    }
    session.setClientQuery(QStringLiteral("анна"));
    session.setClients(found);
    save(QStringLiteral("clients-section-search"));
    // Puts back the empty query and the full list, so that the palette later works on all twenty
    // clients and not on the two found.
    session.setClientQuery(QString());
    session.setClients(everyone);

    view->setSection(Section::atlas);
    save(QStringLiteral("atlas"));

    view->setSection(Section::more);
    save(QStringLiteral("more"));

    view->togglePalette();
    save(QStringLiteral("palette-empty-query"));
    // The cast gives null when the slot holds something other than a palette, so the check must
    // come before the first use.
    auto *palette = qobject_cast<CommandPalette *>(view->paletteSlot()->content());
    ASSERT_NE(palette, nullptr);
    typeText(palette->field(), QStringLiteral("анна"));
    // Server hits arrive asynchronously. Without this wait the shot could be taken before the
    // stub's answer is in.
    ASSERT_TRUE(spinUntil([&] { return !palette->search().serverHits().isEmpty(); }));
    QTest::keyClick(palette->field(), Qt::Key_Down);
    save(QStringLiteral("palette-results"));
    palette->field()->clear();
    typeText(palette->field(), QStringLiteral("ъъъ"));
    // The stub gives the same three hits for any query, «ъъъ» included. Cancelling the search
    // keeps them out of the shot that has to show no results.
    palette->search().cancel();
    save(QStringLiteral("palette-nothing-found"));
    view->togglePalette();
}
