// A picture that cannot be processed: the user's own choice stands. Nothing of Quillhaven's
// stays on the desktop, and while the effect is on the record goes on following the user's
// choices, so the next picture that can be processed is, and a later switch-off gives back
// what the user chose last.

#include "controller/messages.h"
#include "controller/wallpaper_controller.h"
#include "core/log.h"
#include "core/translation.h"

namespace quillhaven {

void WallpaperController::refuseUnprocessable(const Display& display, const ShownPictures& shown,
                                              const Url& failing, const Refusal& refusal) {
    if (processor_->isGeneratedWallpaper(failing)) {
        // The recorded original could not be processed again. The processed picture stays,
        // and so does the record: it is the only memory of the user's picture.
        showError(refusal.message, true);
        return;
    }
    const Outcome handedBack = handBackUserSettings(display, shown.light);
    if (!handedBack.succeeded()) {
        log::warning(log::Layer::controller,
                     "The user's settings not put back: " + handedBack.errorDescription());
    }
    if (isEnabled()) {
        // Following goes on: the picture is tried again once another shows or the file
        // changes, not at every check.
        if (handedBack.succeeded()) {
            std::vector<PictureOnDisk>& unprocessable = stateOf(display).unprocessable;
            unprocessable = {PictureOnDisk{shown.light, fileStamp(shown.light.path())}};
            if (shown.dark) {
                unprocessable.push_back(PictureOnDisk{*shown.dark, fileStamp(shown.dark->path())});
            }
        }
        const std::string where = failing.isFileURL() ? failing.path() : failing.displayString();
        showError(translated(messages::chosenPictureShownAsIsPrefix) + where + " (" +
                      refusal.reason + ")",
                  false);
        return;
    }
    // Switching on was refused. The record just made describes only what the desktop shows
    // now; kept, a later restore would put it over whatever the user picks next.
    if (handedBack.succeeded()) {
        if (const Outcome forgotten = saveRecord(display, OriginalRecord{});
            !forgotten.succeeded()) {
            log::warning(log::Layer::controller,
                         "The refused picture's record not forgotten: " +
                             forgotten.errorDescription());
        }
    }
    showError(refusal.message, true);
}

Outcome WallpaperController::handBackUserSettings(const Display& display, const Url& shown) {
    OriginalRecord record = recordOf(display);
    if (!record.appliedSettings) {
        // Recorded with only the user's own settings on the desktop: nothing to give back.
        return Outcome::success();
    }
    // The record already holds the new picture and every setting the user changed; the
    // settings still holding Quillhaven's values (a dark picture, a fill mode, a colour) get
    // the user's own back.
    Outcome outcome = record.desktopSettings
                          ? services_.workspace->restoreNativeSettings(*record.desktopSettings,
                                                                       display)
                          : services_.workspace->setDesktopImageURL(shown, display, record.options);
    if (outcome.succeeded() && !restoreLanded(display, record.desktopSettings, shown)) {
        outcome = Outcome::failure(translated(messages::restoreNotTaken));
    }
    if (!outcome.succeeded()) {
        return outcome;
    }
    SurfaceState& kept = stateOf(display);
    kept.generatedLight.reset();
    kept.generatedDark.reset();
    kept.generatedLockScreen.reset();
    kept.lastSeen.reset();
    record.appliedSettings.reset();
    if (const Outcome saved = saveRecord(display, record); !saved.succeeded()) {
        log::warning(log::Layer::controller,
                     "Settings given back not noted: " + saved.errorDescription());
    }
    return Outcome::success();
}

bool WallpaperController::isUnprocessableShowing(const Display& surface,
                                                 const ShownPictures& shown) {
    const auto matches = [](const PictureOnDisk& kept, const Url& url) {
        return kept.url.isSameLocation(url) && kept.stamp == fileStamp(url.path());
    };
    const std::vector<PictureOnDisk>& unprocessable = stateOf(surface).unprocessable;
    if (unprocessable.empty() || unprocessable.size() != (shown.dark ? 2U : 1U)) {
        return false;
    }
    return matches(unprocessable[0], shown.light) &&
           (!shown.dark || matches(unprocessable[1], *shown.dark));
}

}  // namespace quillhaven
