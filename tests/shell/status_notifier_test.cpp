// The app's own tray item against a tray host (a fake StatusNotifierWatcher) on a private
// session bus that appears only after the app has started, as a panel does at login.

#include <QAction>
#include <optional>
#include <string>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QMenu>

#include "shell/dbus_menu.h"
#include "shell/status_notifier_item.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/app_sandbox.h"
#include "tests/support/private_session_bus.h"

namespace quillhaven::testing {
namespace {

// A tray host: it records the items that register with it.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public:
    QStringList items;

public slots:
    void RegisterStatusNotifierItem(const QString& service) { items << service; }
};

// Both ends live in this thread, so a call is sent without blocking and its answer awaited
// while the event loop runs the other end. The watcher posts the answer to this thread;
// without one the loop would sleep on, not woken by an answer that arrived.
QDBusMessage callMenu(QDBusConnection& host, const QString& service, const QString& method,
                      const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), method);
    call.setArguments(arguments);
    QDBusPendingCallWatcher watcher(host.asyncCall(call, 2000));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    runEventLoopUntil([&] { return answered || watcher.isFinished(); }, 3000);
    return watcher.reply();
}

TEST(StatusNotifierTest, ATrayHostThatComesLateGetsTheItemAndItsMenuWorks) {
    ensureApplication();
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection app = QDBusConnection::connectToBus(bus.address(), QStringLiteral("sni-app"));
    QDBusConnection host = QDBusConnection::connectToBus(bus.address(), QStringLiteral("sni-host"));
    QMenu menu;
    QAction* title = menu.addAction(QStringLiteral("Quillhaven"));
    title->setEnabled(false);
    menu.addSeparator();
    QAction* toggle = menu.addAction(QStringLiteral("ノッチを目立たなくする"));
    toggle->setCheckable(true);
    int triggered = 0;
    QObject::connect(toggle, &QAction::triggered, [&] { ++triggered; });

    StatusNotifierItem item(&menu, app);
    EXPECT_FALSE(item.isRegistered());

    // The tray host starts after the app.
    FakeWatcher watcher;
    ASSERT_TRUE(host.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                    QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(host.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(runEventLoopUntil([&] { return item.isRegistered(); }, 2000)) << "within two seconds";
    ASSERT_EQ(watcher.items.size(), 1);

    // The host reads the menu from the item and reports a choice back.
    registerDBusMenuTypes();
    const QString service = watcher.items.front();
    const QDBusMessage layoutReply =
        callMenu(host, service, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(layoutReply.type(), QDBusMessage::ReplyMessage) << layoutReply.errorMessage().toStdString();
    const auto layout = qdbus_cast<DBusMenuLayoutItem>(layoutReply.arguments().at(1));
    ASSERT_EQ(layout.children.size(), 3);
    std::vector<QVariantMap> entries;
    for (const QVariant& child : layout.children) {
        entries.push_back(qdbus_cast<DBusMenuLayoutItem>(
                              qvariant_cast<QDBusVariant>(child).variant())
                              .properties);
    }
    EXPECT_EQ(entries[0].value(QStringLiteral("label")).toString(), QStringLiteral("Quillhaven"));
    EXPECT_FALSE(entries[0].value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(entries[1].value(QStringLiteral("type")).toString(), QStringLiteral("separator"));
    EXPECT_EQ(entries[2].value(QStringLiteral("toggle-type")).toString(), QStringLiteral("checkmark"));

    callMenu(host, service, QStringLiteral("Event"),
             {3, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    EXPECT_TRUE(runEventLoopUntil([&] { return triggered == 1; }, 2000));

    // A tray host that restarts gets the item again.
    host.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(runEventLoopUntil([&] { return !item.isRegistered(); }, 2000));
    host.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    EXPECT_TRUE(runEventLoopUntil([&] { return item.isRegistered(); }, 2000));
    EXPECT_EQ(watcher.items.size(), 2);
}

TEST(StatusNotifierTest, EveryMenuCallIsAnsweredAtOnceAndUnknownIdsAreErrors) {
    ensureApplication();
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection app = QDBusConnection::connectToBus(bus.address(), QStringLiteral("menu-app"));
    QDBusConnection host = QDBusConnection::connectToBus(bus.address(), QStringLiteral("menu-host"));
    QMenu menu;
    QAction* toggle = menu.addAction(QStringLiteral("ノッチを目立たなくする"));
    int triggered = 0;
    QObject::connect(toggle, &QAction::triggered, [&] { ++triggered; });
    StatusNotifierItem item(&menu, app);
    registerDBusMenuTypes();
    const QString service = app.baseService();

    struct Case {
        int id;
        const char* property;
        std::optional<QVariant> value;  // none: an error
    };
    const Case cases[] = {
        {1, "label", QVariant(QStringLiteral("ノッチを目立たなくする"))},
        {0, "children-display", QVariant(QStringLiteral("submenu"))},
        {1, "no-such-property", std::nullopt},
        {0, "label", std::nullopt},
        {42, "label", std::nullopt},
        {-1, "label", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.property);
        // Within the call's own two-second timeout, or it would end as NoReply.
        const QDBusMessage reply = callMenu(host, service, QStringLiteral("GetProperty"),
                                            {c.id, QString::fromLatin1(c.property)});
        if (c.value) {
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
            EXPECT_EQ(qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant(), *c.value);
        } else {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        }
    }

    const DBusMenuEventList events{
        {42, QStringLiteral("clicked"), QDBusVariant(QString()), 0},
        {1, QStringLiteral("clicked"), QDBusVariant(QString()), 0},
    };
    const QDBusMessage group =
        callMenu(host, service, QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().at(0)), QList<int>{42});
    EXPECT_TRUE(runEventLoopUntil([&] { return triggered == 1; }, 2000));
}

}  // namespace
}  // namespace quillhaven::testing

#include "status_notifier_test.moc"
