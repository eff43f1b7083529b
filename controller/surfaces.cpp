// The desktops on the notched display: the display's own, or, where the desktop keeps one per
// activity, each activity's. Each has its own record, so no activity's picture is ever
// written into another's.

#include <algorithm>

#include "controller/wallpaper_controller.h"
#include "core/log.h"

namespace quillhaven {

Display WallpaperController::surfaceFor(const Display& display, const std::string& activity) {
    Display surface = display;
    surface.activity = activity;
    return surface;
}

OriginalRecord WallpaperController::recordOf(const Display& surface) {
    return services_.defaults->originalRecord(surface.activity);
}

Outcome WallpaperController::saveRecord(const Display& surface, const OriginalRecord& record,
                                        std::optional<bool> enabled) {
    return services_.defaults->saveOriginalRecord(record, enabled, surface.activity);
}

std::vector<Display> WallpaperController::surfacesOf(const Display& display) {
    PreferenceStore& defaults = *services_.defaults;
    const std::vector<std::string> activities = services_.workspace->activities(display);
    if (activities.empty()) {
        // Activities recorded but none listed now: the desktop cannot tell which desktop is
        // which (its activity service is away), and a guess could put one activity's
        // record over another's. Nothing is done until it can tell again.
        if (!defaults.recordedActivities().empty()) {
            log::debug(log::Layer::controller, "Activities recorded but none listed; waiting");
            return {};
        }
        return {display};
    }
    // A record kept before activities were told apart belongs to the one showing: it moves
    // there, unless that one has a record of its own already.
    const OriginalRecord earlier = defaults.originalRecord({});
    if (!earlier.isEmpty() && defaults.originalRecord(activities.front()).isEmpty()) {
        if (defaults.saveOriginalRecord(earlier, std::nullopt, activities.front()).succeeded()) {
            if (const Outcome cleared = defaults.saveOriginalRecord(OriginalRecord{});
                !cleared.succeeded()) {
                log::warning(log::Layer::controller,
                             "The earlier record not cleared: " + cleared.errorDescription());
            }
        }
    }
    // The lock screen goes with the activity whose record holds it, else with the one showing.
    std::string lockScreenOwner = activities.front();
    for (const std::string& id : activities) {
        if (defaults.originalRecord(id).lockScreenPath) {
            lockScreenOwner = id;
            break;
        }
    }
    std::vector<Display> surfaces;
    for (const std::string& id : activities) {
        Display surface = surfaceFor(display, id);
        surface.withLockScreen = id == lockScreenOwner;
        surfaces.push_back(surface);
    }
    return surfaces;
}

void WallpaperController::forgetRemovedActivities(const Display& display,
                                                  const std::vector<Display>& surfaces) {
    if (surfaces.empty() || surfaces.front().activity.empty()) {
        return;
    }
    bool forgotten = false;
    for (const std::string& id : services_.defaults->recordedActivities()) {
        const bool listed = std::any_of(surfaces.begin(), surfaces.end(),
                                        [&](const Display& s) { return s.activity == id; });
        if (listed) {
            continue;
        }
        const Display removed = surfaceFor(display, id);
        const OriginalRecord record = recordOf(removed);
        // The lock screen outlives the activity: the user's own goes back. Its desktop is
        // gone, so the rest of the restore fails, as it may.
        if (record.lockScreenPath && record.desktopSettings) {
            const Outcome given =
                services_.workspace->restoreNativeSettings(*record.desktopSettings, removed);
            log::debug(log::Layer::controller, "A removed activity's settings given back: " +
                                                   std::string(given.succeeded() ? "all" : given.errorDescription()));
        }
        if (const Outcome saved = saveRecord(removed, OriginalRecord{}); !saved.succeeded()) {
            log::warning(log::Layer::controller,
                         "A removed activity's record not forgotten: " + saved.errorDescription());
            continue;
        }
        surfaces_.erase(id);
        forgotten = true;
    }
    if (forgotten) {
        removeUnusedGeneratedPictures(surfaces);
    }
}

void WallpaperController::removeUnusedGeneratedPictures(const std::vector<Display>& surfaces,
                                                        std::vector<Url> keeping) {
    for (const Display& surface : surfaces) {
        const std::optional<ShownPictures> shown =
            readShownPictures(*services_.workspace, surface);
        if (!shown) {
            return;
        }
        for (const std::optional<Url>& url : {std::optional(shown->light), shown->dark,
                                              shown->lockScreen}) {
            if (url && processor_->isGeneratedWallpaper(*url)) {
                keeping.push_back(*url);
            }
        }
    }
    for (const auto& [activity, state] : surfaces_) {
        for (const std::optional<Url>& url :
             {state.generatedLight, state.generatedDark, state.generatedLockScreen}) {
            if (url) {
                keeping.push_back(*url);
            }
        }
    }
    processor_->removeOldGeneratedWallpapers(keeping);
}

}  // namespace quillhaven
