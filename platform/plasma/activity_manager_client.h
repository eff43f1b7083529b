#pragma once

// Plasma's activities as the activity manager (kactivitymanagerd) keeps them, through its
// D-Bus interface org.kde.ActivityManager.Activities. Asked there rather than in the shell:
// a plasmashell that has just started learns the activities one by one, and a list read
// from it then seems to have lost the others.

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace quillhaven::plasma {

// The ids in the order the controller wants them: the current one first, the others sorted.
// Ids that are not letters, digits and dashes (at most 64) are left out, since they name
// preference keys; so is the whole list when the current one is not in it, or is the null
// id an activity manager gives before it knows any.
std::vector<std::string> orderedActivities(const QStringList& ids, const QString& current);

class ActivityManagerClient {
public:
    static constexpr int callTimeoutInMilliseconds = 1500;

    explicit ActivityManagerClient(QDBusConnection connection)
        : connection_(std::move(connection)) {}

    // Empty when the activity manager is away or does not answer.
    std::vector<std::string> activities() const;

private:
    QDBusConnection connection_;
};

}  // namespace quillhaven::plasma
