#pragma once

// A stand-in for Plasma's shell on a private session bus: org.kde.PlasmaShell.evaluateScript
// really runs the script it receives, with a JavaScript engine, over desktops kept in a JSON
// state file. The file is read before and written (atomically) after every script, so a
// test can arrange and inspect the desktops between calls. With "locked" set in the state,
// every script is refused as Plasma refuses it when widgets are locked; with "hung" set, no
// script is ever answered, as when the shell hangs. With "connectors" (connector name to
// Plasma's screen number) the scripts can ask for a connector's screen, as in Plasma. With
// "activities" (ids) and "currentActivity", each desktop with an "activity" belongs to that
// one, and the scripts can ask for an activity's desktops. Given an applets file, the fake saves the
// desktops' settings there after every script that changed them, as plasmashell saves its
// applets configuration.

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

class FakeShell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")

public:
    FakeShell(QString statePath, QString appletsPath)
        : statePath_(std::move(statePath)), appletsPath_(std::move(appletsPath)) {}

public slots:
    QString evaluateScript(const QString& script);

private:
    QString statePath_;
    QString appletsPath_;
};

// The activity manager's list from the same state file ("activities", "currentActivity"), as
// kactivitymanagerd serves it; a state without activities is a session without the manager.
class FakeActivityManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.ActivityManager.Activities")

public:
    explicit FakeActivityManager(QString statePath) : statePath_(std::move(statePath)) {}

public slots:
    QStringList ListActivities();
    QString CurrentActivity();

private:
    QString statePath_;
};
