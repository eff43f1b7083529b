// Keeping the record of the user's own picture: written by the apply flow in one save, and
// kept up to date by every check while the processed picture shows.

#include "controller/native_settings.h"
#include "controller/original_record.h"
#include "controller/wallpaper_controller.h"
#include "core/log.h"

namespace quillhaven {

bool WallpaperController::recordOriginal(const ShownPictures& shown, const Display& display) {
    OriginalRecord record = recordOf(display);
    const bool oursShowing = record.appliedSettings.has_value();

    // Only a local file of the user's has a path worth keeping; for another picture (a URL)
    // the desktop's own settings below carry the user's choice. A generated picture still
    // showing beside a new one of the user's leaves its recorded original in place.
    const Url& light = shown.light;
    const bool lightIsUsers = !processor_->isGeneratedWallpaper(light);
    if (lightIsUsers && light.isFileURL()) {
        record.path = light.path();
    }
    if (shown.dark && !processor_->isGeneratedWallpaper(*shown.dark)) {
        record.darkPath =
            shown.dark->isFileURL() ? std::optional(shown.dark->path()) : std::nullopt;
    } else if (!shown.dark && lightIsUsers) {
        record.darkPath.reset();
    }
    if (shown.lockScreen && !processor_->isGeneratedWallpaper(*shown.lockScreen)) {
        record.lockScreenPath = shown.lockScreen->isFileURL()
                                    ? std::optional(shown.lockScreen->path())
                                    : std::nullopt;
    } else if (!shown.lockScreen) {
        record.lockScreenPath.reset();
    }
    if (const auto options = services_.workspace->desktopImageOptions(display)) {
        // Options the user left alone while the processed picture showed are still
        // Quillhaven's; the ones noted earlier stay in their place.
        record.options = withOptionsOf(
            record.options,
            oursShowing ? withoutValuesOf(*options, oursOptions(display)) : *options);
    }
    if (const auto now = services_.workspace->nativeSettings(display)) {
        record.desktopSettings =
            userSettingsToRecord(*now, record.desktopSettings, record.appliedSettings);
    } else {
        // Settings noted on another desktop must never be written over this one.
        record.desktopSettings.reset();
    }
    // A store that cannot write (a full disk, a read-only folder) drops the record. Replacing
    // the picture then would lose the user's own for good, so the save must read back whole.
    const Outcome saved = saveRecord(display, record);
    if (!saved.succeeded()) {
        log::warning(log::Layer::controller, "Original not recorded: " + saved.errorDescription());
    }
    return saved.succeeded();
}

void WallpaperController::noteAppliedSettings(const Display& display) {
    stateOf(display).lastSeen.reset();
    // Present even when empty: it says that Quillhaven's picture and options are on the
    // desktop, so values still equal to them are not taken for the user's.
    OriginalRecord record = recordOf(display);
    record.appliedSettings =
        services_.workspace->nativeSettings(display).value_or(NativePictureSettings{});
    if (const Outcome saved = saveRecord(display, record); !saved.succeeded()) {
        log::warning(log::Layer::controller,
                     "Settings applied with the picture not noted: " + saved.errorDescription());
    }
}

void WallpaperController::noteUserSettingsChanges(const Display& display) {
    // Runs at every check while the processed picture shows: what the desktop holds is
    // compared with what the last check saw, so an unchanged desktop costs no file access.
    DesktopSeen seen{services_.workspace->desktopImageOptions(display),
                     services_.workspace->nativeSettings(display)};
    std::optional<DesktopSeen>& lastSeen = stateOf(display).lastSeen;
    if (lastSeen == seen) {
        return;
    }
    lastSeen = seen;
    const OriginalRecord before = recordOf(display);
    if (!before.appliedSettings) {
        return;
    }
    OriginalRecord record = before;
    if (const auto& options = seen.options) {
        record.options =
            withOptionsOf(record.options, withoutValuesOf(*options, oursOptions(display)));
    }
    const auto& now = seen.settings;
    if (now && *now != *record.appliedSettings) {
        // The processed picture still shows, so every setting that moved is the user's.
        if (record.desktopSettings) {
            record.desktopSettings =
                userSettingsToRecord(*now, record.desktopSettings, record.appliedSettings);
        }
        record.appliedSettings = *now;
    }
    // Only a record that moved is worth a save.
    if (record != before) {
        if (const Outcome saved = saveRecord(display, record); !saved.succeeded()) {
            log::warning(log::Layer::controller,
                         "The user's new settings not noted: " + saved.errorDescription());
        }
    }
}

}  // namespace quillhaven
