// The launcher badge as a dock sees it: Update signals of
// com.canonical.Unity.LauncherEntry on the test's private session bus.
#include "Await.h"
#include "platform/LauncherBadge.h"

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// A dock: listens on a connection of its own, to the badge's connection only
// (other test programs share the session bus and may send badges too).
class DockListener : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString appUri;
        QVariantMap properties;
        QString signature;
    };

    DockListener(QDBusConnection bus, const QString &sender) : m_bus(std::move(bus))
    {
        // The empty path matches signals from any object path; sender, interface and member do the
        // filtering.
        m_bus.connect(sender, QString(), QString::fromLatin1(Platform::LauncherBadge::kInterface),
                      QString::fromLatin1(Platform::LauncherBadge::kSignal), this,
                      SLOT(onUpdate(QDBusMessage)));
    }

    QList<Update> updates;

public slots:
    void onUpdate(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        Update u;
        u.signature = message.signature();
        u.appUri = args.value(0).toString();
        // A nested a{sv} arrives wrapped in a QDBusArgument, which qdbus_cast unpacks into the
        // map. value() yields an invalid QVariant for a missing argument, so a short message is
        // still recorded and fails in the test's checks.
        u.properties = qdbus_cast<QVariantMap>(args.value(1));
        updates.append(u);
    }

private:
    QDBusConnection m_bus;
};

class Badge : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS unset)";
        dockBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("badge-test-dock")));
        ASSERT_TRUE(dockBus->isConnected());
        // The badge under test has to send from the shared session connection, since its unique
        // name is the only sender the listener accepts.
        dock = std::make_unique<DockListener>(*dockBus, QDBusConnection::sessionBus().baseService());
    }
    void TearDown() override
    {
        // The listener and the handle let go of the connection before it is closed by name. This
        // also runs after a skipped SetUp, when both pointers are still null.
        dock.reset();
        dockBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("badge-test-dock"));
    }

    std::unique_ptr<QDBusConnection> dockBus;
    std::unique_ptr<DockListener> dock;
};

} // namespace

TEST_F(Badge, UpdatesCarryTheAppUriCountAndVisibility)
{
    Platform::LauncherBadge badge(QStringLiteral("ru.lumera.admin"));
    EXPECT_EQ(badge.appUri(), QStringLiteral("application://ru.lumera.admin.desktop"));
    // No step expects -1, so a hook that is never called fails the first comparison.
    std::optional<qint64> hooked = -1;
    badge.onChanged = [&](std::optional<qint64> n) { hooked = n; };

    // One call and its expected results: count and visible are what goes over the bus, label is
    // what count() and the hook report. Setting 0 sends count 0 hidden, while label is empty.
    struct Step {
        qint64 set;
        qint64 count;
        bool visible;
        std::optional<qint64> label;
    };
    // The large value does not fit in 32 bits, and -3 must come out just like 0.
    const Step steps[] = {{5, 5, true, 5}, {0, 0, false, std::nullopt}, {123456789012, 123456789012, true, 123456789012},
                          {-3, 0, false, std::nullopt}};
    for (qsizetype i = 0; i < qsizetype(std::size(steps)); ++i) {
        const Step &s = steps[i];
        SCOPED_TRACE(s.set);
        badge.setCount(s.set);
        EXPECT_EQ(badge.count(), s.label);
        EXPECT_EQ(hooked, s.label) << "the tray's tooltip hook";
        // Signals arrive through the event loop, so step i waits for update i: at i = 2 the list
        // must hold three. One extra or missing signal would shift every later comparison.
        ASSERT_TRUE(spinUntil([&] { return dock->updates.size() > i; }));
        const DockListener::Update &u = dock->updates[i];
        EXPECT_EQ(u.signature, QStringLiteral("sa{sv}"));
        EXPECT_EQ(u.appUri, QStringLiteral("application://ru.lumera.admin.desktop"));
        // The type is checked apart from the value because toLongLong() would also accept a 32-bit
        // integer.
        EXPECT_EQ(u.properties.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qlonglong>())
            << "int64 on the wire";
        EXPECT_EQ(u.properties.value(QStringLiteral("count")).toLongLong(), s.count);
        EXPECT_EQ(u.properties.value(QStringLiteral("count-visible")).toBool(), s.visible);
        EXPECT_EQ(u.properties.size(), 2);
    }
}

TEST(BadgeWithoutBus, KeepsTheCountAndSendsNothing)
{
    // A QDBusConnection built from a name that was never opened is a disconnected handle, so this
    // test needs no session bus and has no skip.
    Platform::LauncherBadge badge(QStringLiteral("x"), QDBusConnection(QStringLiteral("never-connected")));
    badge.setCount(7);
    EXPECT_EQ(badge.count(), 7);
    badge.setCount(0);
    // Zero reads back as an empty optional, not as a stored 0.
    EXPECT_FALSE(badge.count());
}

#include "LauncherBadgeTest.moc"
