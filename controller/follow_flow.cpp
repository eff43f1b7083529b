// Following the user's picture: what a check does, whether the change monitor's notice or
// its poll asked for it. It also refreshes the display summary, and follows the displays.

#include "controller/display_rules.h"
#include "controller/wallpaper_controller.h"
#include "core/log.h"

namespace quillhaven {

void WallpaperController::checkForChanges() {
    // One reading of the display list serves the summary and the check.
    const std::vector<Display> displays = services_.displays->screens();
    const std::optional<Display> display = workingDisplay(displays);
    showSummaryOf(display);
    if (isBusy() || !display) {
        return;
    }
    if (retryPendingRestores(*display)) {
        return;
    }
    if (!isEnabled() || followDisplays(displays, *display)) {
        return;
    }
    const std::vector<Display> surfaces = surfacesOf(*display);
    forgetRemovedActivities(*display, surfaces);
    std::vector<Display> changed;
    for (const Display& surface : surfaces) {
        const std::optional<ShownPictures> shown =
            readShownPictures(*services_.workspace, surface);
        if (!shown || isUnprocessableShowing(surface, *shown)) {
            continue;
        }
        if (isOursShowing(surface, *shown)) {
            // The pictures are still ours, but the user may have changed their options or
            // colour: those are theirs now, and go back in place of the noted ones.
            noteUserSettingsChanges(surface);
            continue;
        }
        // The user may have chosen a dark picture alone: the settings that moved with it are
        // noted before the new pair is recorded and processed.
        const std::optional<Url>& light = stateOf(surface).generatedLight;
        if (light && light->isSameLocation(shown->light)) {
            noteUserSettingsChanges(surface);
        }
        // A desktop new to this process (an activity created while on) is applied to too.
        changed.push_back(surface);
    }
    if (changed.empty()) {
        return;
    }
    // Not a new choice but a processed desktop moved off the panel, when the screens were
    // renumbered before the display list said so.
    if (movedToPanel(displays, *display)) {
        return;
    }
    startApplies(changed, surfaces, false);
}

bool WallpaperController::retryPendingRestores(const Display& display) {
    bool anyPending = false;
    bool retry = false;
    for (auto& [activity, kept] : surfaces_) {
        if (!kept.isRestorePending) {
            continue;
        }
        anyPending = true;
        // A restore that could not land is tried again until it does, or until the user
        // has chosen another picture themselves.
        const Display surface = surfaceFor(display, activity);
        if (shouldRetryRestore(surface)) {
            retry = true;
            continue;
        }
        // The picture they chose is their answer: the old record must never be put over it,
        // also not by the restore of another desktop still waiting.
        kept.isRestorePending = false;
        if (const Outcome forgotten = saveRecord(surface, OriginalRecord{});
            !forgotten.succeeded()) {
            log::warning(log::Layer::controller,
                         "An answered record not forgotten: " + forgotten.errorDescription());
        }
    }
    if (retry) {
        restoreOriginalWallpaper();
    } else if (anyPending) {
        // The user chose another picture: the effect they asked to switch off is off.
        storeEnabled(false);
        state_.update([](ControllerState& s) { s.isEnabled = false; });
    }
    return anyPending;
}

}  // namespace quillhaven
