// The desktops on the notched display: the display's own, or, where the desktop keeps one per
// activity, each activity's. Each has its own record, so no activity's picture is ever
// written into another's.

#include <algorithm>
#include <utility>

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
    // A record saved may move the lock screen, or end a wait: the layout is made afresh.
    surfaceLayout_.reset();
    return services_.defaults->saveOriginalRecord(record, enabled, surface.activity);
}

std::vector<Display> WallpaperController::surfacesOf(const Display& display) {
    // Laid out again only when the activities change or a record was saved: reading the
    // records costs a read of the preferences file each, and this runs at every check.
    std::vector<std::string> activities = services_.workspace->activities(display);
    if (!surfaceLayout_ || surfaceLayout_->activities != activities) {
        surfaceLayout_ = layOutSurfaces(std::move(activities));
        activitiesMayHaveGone_ = true;
    }
    if (surfaceLayout_->waiting) {
        return {};
    }
    if (surfaceLayout_->activities.empty()) {
        return {display};
    }
    std::vector<Display> surfaces;
    for (const std::string& id : surfaceLayout_->activities) {
        Display surface = surfaceFor(display, id);
        surface.withLockScreen = id == surfaceLayout_->lockScreenOwner;
        surfaces.push_back(surface);
    }
    return surfaces;
}

WallpaperController::SurfaceLayout WallpaperController::layOutSurfaces(
    std::vector<std::string> activities) {
    PreferenceStore& defaults = *services_.defaults;
    SurfaceLayout layout{std::move(activities), {}, false};
    if (layout.activities.empty()) {
        // Activities recorded but none listed now: the desktop cannot tell which desktop is
        // which (its activity service is away), and a guess could put one activity's
        // record over another's. Nothing is done until it can tell again.
        layout.waiting = !defaults.recordedActivities().empty();
        if (layout.waiting) {
            log::debug(log::Layer::controller, "Activities recorded but none listed; waiting");
        }
        return layout;
    }
    const std::string& showing = layout.activities.front();
    // A record kept before activities were told apart belongs to the one showing: it moves
    // there, unless that one has a record of its own already.
    const OriginalRecord earlier = defaults.originalRecord({});
    if (!earlier.isEmpty() && defaults.originalRecord(showing).isEmpty()) {
        if (defaults.saveOriginalRecord(earlier, std::nullopt, showing).succeeded()) {
            if (const Outcome cleared = defaults.saveOriginalRecord(OriginalRecord{});
                !cleared.succeeded()) {
                log::warning(log::Layer::controller,
                             "The earlier record not cleared: " + cleared.errorDescription());
            }
        }
    }
    // The lock screen goes with the activity whose record holds it, else with the one showing.
    layout.lockScreenOwner = showing;
    for (const std::string& id : layout.activities) {
        if (defaults.originalRecord(id).lockScreenPath) {
            layout.lockScreenOwner = id;
            break;
        }
    }
    return layout;
}

void WallpaperController::forgetRemovedActivities(const Display& display,
                                                  const std::vector<Display>& surfaces) {
    // Only a new list of activities can lack one that has a record.
    if (!std::exchange(activitiesMayHaveGone_, false) || surfaces.empty() ||
        surfaces.front().activity.empty()) {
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
