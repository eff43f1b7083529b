#include "platform/plasma/activity_manager_client.h"

#include <QDBusMessage>
#include <algorithm>

namespace quillhaven::plasma {

namespace {

bool isActivityId(const QString& id) {
    if (id.isEmpty() || id.size() > 64) {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
    });
}

}  // namespace

std::vector<std::string> orderedActivities(const QStringList& ids, const QString& current) {
    if (!isActivityId(current) || current == QLatin1String("00000000-0000-0000-0000-000000000000") ||
        !ids.contains(current)) {
        return {};
    }
    std::vector<std::string> others;
    for (const QString& id : ids) {
        if (id != current && isActivityId(id)) {
            others.push_back(id.toStdString());
        }
    }
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    std::vector<std::string> ordered{current.toStdString()};
    ordered.insert(ordered.end(), others.begin(), others.end());
    return ordered;
}

std::vector<std::string> ActivityManagerClient::activities() const {
    const auto ask = [&](const char* method) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.ActivityManager"), QStringLiteral("/ActivityManager/Activities"),
            QStringLiteral("org.kde.ActivityManager.Activities"), QString::fromLatin1(method));
        // An activity manager that is not running is not started for the asking.
        call.setAutoStartService(false);
        return connection_.call(call, QDBus::Block, callTimeoutInMilliseconds);
    };
    const QDBusMessage listed = ask("ListActivities");
    if (listed.type() != QDBusMessage::ReplyMessage || listed.arguments().isEmpty()) {
        return {};
    }
    const QDBusMessage current = ask("CurrentActivity");
    if (current.type() != QDBusMessage::ReplyMessage || current.arguments().isEmpty()) {
        return {};
    }
    return orderedActivities(listed.arguments().constFirst().toStringList(),
                             current.arguments().constFirst().toString());
}

}  // namespace quillhaven::plasma
