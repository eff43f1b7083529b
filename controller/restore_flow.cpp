// Switching the effect off properly: putting the recorded picture and settings back, making
// sure they landed, forgetting the record and clearing the generated folder.

#include <algorithm>

#include "controller/messages.h"
#include "controller/original_record.h"
#include "controller/wallpaper_controller.h"
#include "core/log.h"
#include "core/translation.h"

namespace quillhaven {

void WallpaperController::restoreOriginalWallpaper() {
    std::optional<Display> display = displayToWorkOn();
    if (!display) {
        return;
    }
    pendingApplies_.clear();
    if (steppedAside_) {
        // The user's own pictures show already.
        steppedAside_ = false;
        storeEnabled(false);
        state_.update([](ControllerState& s) {
            s.isEnabled = false;
            s.hasError = false;
            s.statusMessage = translated(messages::restored);
        });
        return;
    }
    restoreSurfacesOf(*display, true, PanelView::alone);
}

void WallpaperController::restoreSurfacesOf(const Display& display, bool switchOff,
                                            PanelView view, bool cleanUp) {
    std::vector<Display> surfaces = surfacesOf(display);
    if (surfaces.empty()) {
        if (!switchOff) {
            return;  // tried again at the next check
        }
        // Which activity is which cannot be told now: every record stays, and so does the
        // effect, until it can.
        stateOf(display).isRestorePending = true;
        showError(translated(messages::restoreFailedPrefix) +
                      translated(messages::noCurrentWallpaper),
                  false);
        return;
    }
    forgetRemovedActivities(display, surfaces);
    // A restore left waiting for desktops that could not be told apart is now one of these.
    std::erase_if(surfaces_, [&](const auto& kept) {
        return std::none_of(surfaces.begin(), surfaces.end(),
                            [&](const Display& s) { return s.activity == kept.first; });
    });

    std::optional<SurfaceRestore> retry;
    std::optional<SurfaceRestore> unusable;
    bool anyRestored = false;
    bool flagStored = false;
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        if (!switchOff) {
            // Stepping aside puts back only what shows processed: a desktop showing the
            // user's own picture keeps its record, which may be for another display's.
            const std::optional<Url> shown = services_.workspace->desktopImageURL(surfaces[i]);
            if (!shown || !processor_->isGeneratedWallpaper(*shown)) {
                continue;
            }
        }
        const bool lastOne = switchOff && i + 1 == surfaces.size() && !retry;
        const SurfaceRestore ended = restoreSurface(surfaces[i], lastOne);
        switch (ended.end) {
            case RestoreEnd::retry:
                retry = ended;
                break;
            case RestoreEnd::unusable:
                unusable = ended;
                break;
            case RestoreEnd::restored:
                anyRestored = true;
                flagStored = lastOne;
                break;
            case RestoreEnd::nothingRecorded:
                break;
        }
    }
    if (!retry) {
        appliedPanel_.reset();
        renderedFor_.reset();
    }
    if (!switchOff) {
        // Nothing waits as a switch-off would: the next check steps aside again, and a
        // record that cannot be used leaves the processed picture where it is.
        for (auto& [activity, kept] : surfaces_) {
            kept.isRestorePending = false;
        }
        steppedAside_ = !retry;
        if (retry || unusable) {
            showError((retry ? retry : unusable)->error, false);
        } else {
            state_.update([&](ControllerState& s) {
                s.hasError = false;
                s.statusMessage = asideMessage(view);
            });
        }
        if (cleanUp) {
            removeUnusedGeneratedPictures(surfaces);
        }
        return;
    }
    if (retry) {
        // The records, the flag and the generated files of what did not land stay; the
        // restore is tried again at every check until the obstacle is gone.
        showError(retry->error, false);
        return;
    }
    if (!flagStored) {
        storeEnabled(false);
    }
    if (unusable) {
        showError(unusable->error, true);
    } else {
        state_.update([&](ControllerState& s) {
            s.isEnabled = false;
            s.hasError = false;
            s.statusMessage = translated(anyRestored ? messages::restored
                                                     : messages::noOriginalRecord);
        });
    }
    removeUnusedGeneratedPictures(surfaces);
}

WallpaperController::SurfaceRestore WallpaperController::restoreSurface(const Display& surface,
                                                                        bool lastOne) {
    SurfaceState& kept = stateOf(surface);
    const OriginalRecord stored = recordOf(surface);
    const RecordedOriginal record = classifyRecordedPath(stored);
    const std::optional<NativePictureSettings>& saved = stored.desktopSettings;
    // A picture of the user's that could not be processed shows with their own settings,
    // and with anything they changed since: writing the record back would only undo that.
    bool usersOwnShowing = false;
    if (!kept.unprocessable.empty()) {
        const std::optional<ShownPictures> shown =
            readShownPictures(*services_.workspace, surface);
        usersOwnShowing = shown && isUnprocessableShowing(surface, *shown);
    }
    if (!saved && !usersOwnShowing) {
        switch (record.state) {
            case RecordedOriginal::State::none:
                if (const std::optional<Url> shown = services_.workspace->desktopImageURL(surface);
                    shown && processor_->isGeneratedWallpaper(*shown)) {
                    // The processed picture shows with nothing on record: the record was
                    // lost (a preferences file damaged or replaced). Marking the effect off
                    // would leave the band on the desktop with nothing saying so; it stays
                    // on, and the restore is tried again until a record can be read or
                    // the user picks a picture.
                    kept.isRestorePending = true;
                    return {RestoreEnd::retry, translated(messages::originalRecordLost)};
                }
                // Nothing to put back: the desktop is left as it is. This is a plain status,
                // not an error.
                kept.isRestorePending = false;
                return {RestoreEnd::nothingRecorded, {}};
            case RecordedOriginal::State::missing:
                // The picture may come back (a disk mounted again): the record is kept and
                // the restore tried again at every check until it lands.
                kept.isRestorePending = true;
                return {RestoreEnd::retry,
                        translated(messages::originalMissingPrefix) + record.path};
            case RecordedOriginal::State::unusable:
                // Kept for the user to see, but never resolved against anything.
                kept.isRestorePending = false;
                return {RestoreEnd::unusable,
                        translated(messages::originalUnusablePrefix) + record.path};
            case RecordedOriginal::State::usable:
                break;
        }
    }

    const Url original = Url::fileURLWithPath(record.path);
    Outcome outcome = Outcome::success();
    if (!usersOwnShowing) {
        outcome = saved
                      ? services_.workspace->restoreNativeSettings(*saved, surface)
                      : services_.workspace->setDesktopImageURL(original, surface, stored.options);
        if (outcome.succeeded() && !restoreLanded(surface, saved, original)) {
            outcome = Outcome::failure(translated(messages::restoreNotTaken));
        }
    }
    if (!outcome.succeeded()) {
        kept.isRestorePending = true;
        return {RestoreEnd::retry,
                translated(messages::restoreFailedPrefix) + outcome.errorDescription()};
    }

    kept = SurfaceState{};
    // The picture is back: the record goes, with the flag when it is the last one. A save
    // that fails leaves the record, which then names the picture now showing, so nothing of
    // the user's is lost.
    if (const Outcome forgotten =
            saveRecord(surface, OriginalRecord{}, lastOne ? std::optional(false) : std::nullopt);
        !forgotten.succeeded()) {
        log::warning(log::Layer::controller,
                     "The restored record not forgotten: " + forgotten.errorDescription());
    }
    return {RestoreEnd::restored, {}};
}

bool WallpaperController::restoreLanded(const Display& display,
                                        const std::optional<NativePictureSettings>& saved,
                                        const Url& original) {
    // Read back from the desktop: a write that a lock or a busy shell swallowed must not
    // count as a restore, or the record would be forgotten with the user's picture not back.
    if (saved) {
        return services_.workspace->nativeSettings(display) == saved;
    }
    const std::optional<Url> shown = services_.workspace->desktopImageURL(display);
    return shown && shown->isSameLocation(original);
}

bool WallpaperController::shouldRetryRestore(const Display& display) {
    // Retried only while Quillhaven's picture still shows (or cannot be read, as when the
    // shell is away, or cannot be changed, as under a lock): a picture the user chose since
    // is their answer, and the old record must not be put over it.
    if (services_.workspace->pictureChangeBlocker(display)) {
        return true;
    }
    const std::optional<Url> shown = services_.workspace->desktopImageURL(display);
    return !shown || processor_->isGeneratedWallpaper(*shown);
}

}  // namespace quillhaven
