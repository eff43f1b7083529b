#include "tests/plasma/fake_plasmashell/fake_shell.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <vector>

#include "tests/plasma/fake_plasmashell/fake_containment.h"
#include "tests/plasma/shell_state_lock.h"

namespace {

// The global functions a Plasma desktop script sees, as far as the tests use them.
class ScriptApi : public QObject {
    Q_OBJECT

public:
    ScriptApi(QJSEngine& engine, const QJsonObject& state)
        : engine_(engine),
          connectors_(state.value(QLatin1String("connectors")).toObject()),
          screens_(state.value(QLatin1String("screens")).toArray()),
          activities_(state.value(QLatin1String("activities")).toArray()),
          currentActivity_(state.value(QLatin1String("currentActivity")).toString()) {
        for (const QJsonValue& desktop : state.value(QLatin1String("desktops")).toArray()) {
            desktops_.push_back(new FakeDesktop(desktop.toObject(), currentActivity_, this));
        }
    }

    Q_INVOKABLE QJSValue desktops() { return listOf(desktops_); }

    // As in Plasma: nothing for an activity that does not exist.
    Q_INVOKABLE QJSValue desktopsForActivity(const QString& id) {
        std::vector<FakeDesktop*> found;
        if (activities_.contains(id)) {
            for (FakeDesktop* desktop : desktops_) {
                if (desktop->activity() == id) {
                    found.push_back(desktop);
                }
            }
        }
        return listOf(found);
    }

    // Plasma's own number for the screen on a connector, -1 when it has none.
    Q_INVOKABLE int screenForConnector(const QString& connector) const {
        return connectors_.value(connector).toInt(-1);
    }

    // Where each of Plasma's screen numbers is, as [x, y, width, height].
    Q_INVOKABLE QJSValue screenGeometry(int screen) const {
        const QJsonArray place = screens_.at(screen).toArray();
        QJSValue rect = engine_.newObject();
        rect.setProperty(QStringLiteral("x"), place.at(0).toInt());
        rect.setProperty(QStringLiteral("y"), place.at(1).toInt());
        rect.setProperty(QStringLiteral("width"), place.at(2).toInt());
        rect.setProperty(QStringLiteral("height"), place.at(3).toInt());
        return rect;
    }

    // Plasma's shell collects printed text without separators and answers it.
    Q_INVOKABLE void print(const QString& text) { output_ += text; }

    QString output() const { return output_; }
    QJsonArray desktopStates() const {
        QJsonArray states;
        for (const FakeDesktop* desktop : desktops_) {
            states.append(desktop->state());
        }
        return states;
    }

private:
    QJSValue listOf(const std::vector<FakeDesktop*>& desktops) {
        QJSValue list = engine_.newArray(static_cast<uint>(desktops.size()));
        for (std::size_t i = 0; i < desktops.size(); ++i) {
            list.setProperty(static_cast<quint32>(i), engine_.newQObject(desktops[i]));
        }
        return list;
    }

    QJSEngine& engine_;
    QJsonObject connectors_;
    QJsonArray screens_;
    QJsonArray activities_;
    QString currentActivity_;
    std::vector<FakeDesktop*> desktops_;
    QString output_;
};

QJsonObject loadState(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool saveState(const QString& path, const QJsonObject& state) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(state).toJson());
    return file.commit();
}

// The desktops' settings in the applets file's INI shape, one group per desktop.
bool saveApplets(const QString& path, const QJsonArray& desktops) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    for (qsizetype index = 0; index < desktops.size(); ++index) {
        const QJsonObject desktop = desktops.at(index).toObject();
        file.write(QStringLiteral("[Containments][%1]\nwallpaperplugin=%2\n")
                       .arg(index + 1)
                       .arg(desktop.value(QLatin1String("plugin")).toString())
                       .toUtf8());
        file.write(QJsonDocument(desktop).toJson(QJsonDocument::Compact) + "\n\n");
    }
    return file.commit();
}

}  // namespace

QString FakeShell::evaluateScript(const QString& script) {
    const quillhaven::testing::ShellStateLock lock(statePath_);
    QJsonObject state = loadState(statePath_);
    state.insert(QLatin1String("calls"), state.value(QLatin1String("calls")).toInt() + 1);
    state.insert(QLatin1String("lastScript"), script);
    if (state.value(QLatin1String("hung")).toBool()) {
        // A shell that has stopped answering: the call is taken and never replied to.
        saveState(statePath_, state);
        setDelayedReply(true);
        return {};
    }
    if (state.value(QLatin1String("locked")).toBool()) {
        saveState(statePath_, state);
        sendErrorReply(QDBusError::Failed, QStringLiteral("Widgets are locked"));
        return {};
    }

    QJSEngine engine;
    const QJsonValue connectors = state.value(QLatin1String("connectors"));
    ScriptApi api(engine, state);
    // Owned here on the stack: the engine must never collect it.
    QJSEngine::setObjectOwnership(&api, QJSEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("__shell"), engine.newQObject(&api));
    engine.evaluate(
        QStringLiteral("var desktops = function () { return __shell.desktops(); };\n"
                       "var print = function () {\n"
                       "  __shell.print(Array.prototype.join.call(arguments, ' '));\n"
                       "};\n"));
    // Plasma maps connectors to its screen numbers; a state without the map stands for a
    // shell that cannot.
    if (connectors.isObject()) {
        engine.evaluate(QStringLiteral(
            "var screenForConnector = function (c) { return __shell.screenForConnector(c); };\n"));
    }
    // Every shell tells where its screens are (a state with "screens" lists them).
    if (state.value(QLatin1String("screens")).isArray()) {
        engine.evaluate(QStringLiteral(
            "var screenCount = %1;\n"
            "var screenGeometry = function (s) { return __shell.screenGeometry(s); };\n")
                            .arg(state.value(QLatin1String("screens")).toArray().size()));
    }
    // So does a state with "activities" for a shell that has them.
    if (state.value(QLatin1String("activities")).isArray()) {
        engine.evaluate(QStringLiteral(
            "var desktopsForActivity = function (id) {\n"
            "  return __shell.desktopsForActivity(id);\n"
            "};\n"));
    }
    const QJSValue result = engine.evaluate(script, QStringLiteral("script"));

    const QJsonArray before = state.value(QLatin1String("desktops")).toArray();
    state.insert(QLatin1String("desktops"), api.desktopStates());
    saveState(statePath_, state);
    if (!appletsPath_.isEmpty() && api.desktopStates() != before) {
        saveApplets(appletsPath_, api.desktopStates());
    }
    if (result.isError()) {
        sendErrorReply(QDBusError::Failed,
                       QStringLiteral("Error: %1 at line %2")
                           .arg(result.property(QStringLiteral("message")).toString())
                           .arg(result.property(QStringLiteral("lineNumber")).toInt()));
        return {};
    }
    return api.output();
}

QStringList FakeActivityManager::ListActivities() {
    const QJsonValue activities = loadState(statePath_).value(QLatin1String("activities"));
    if (!activities.isArray()) {
        sendErrorReply(QDBusError::ServiceUnknown, QStringLiteral("no activity manager"));
        return {};
    }
    QStringList ids;
    for (const QJsonValue& id : activities.toArray()) {
        ids << id.toString();
    }
    return ids;
}

QString FakeActivityManager::CurrentActivity() {
    const QJsonObject state = loadState(statePath_);
    if (!state.value(QLatin1String("activities")).isArray()) {
        sendErrorReply(QDBusError::ServiceUnknown, QStringLiteral("no activity manager"));
        return {};
    }
    return state.value(QLatin1String("currentActivity")).toString();
}

#include "fake_shell.moc"
