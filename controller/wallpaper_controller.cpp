// Construction, start-up, the display summary, and the two status steps through which every
// other operation reports its outcome.

#include "controller/wallpaper_controller.h"

#include "controller/display_rules.h"
#include "controller/messages.h"
#include "core/translation.h"

namespace quillhaven {

std::shared_ptr<WallpaperController> WallpaperController::create(
    DesktopServices services, std::shared_ptr<const WallpaperProcessor> processor) {
    std::shared_ptr<WallpaperController> controller(
        new WallpaperController(std::move(services), std::move(processor)));
    // The start-up runs once the controller is owned, because a render it starts holds the
    // controller through shared_from_this().
    controller->start();
    return controller;
}

WallpaperController::WallpaperController(DesktopServices services,
                                         std::shared_ptr<const WallpaperProcessor> processor)
    : state_(ControllerState{.statusMessage = translated(messages::ready),
                             .screenSummary = translated(messages::checkingMainDisplay)}),
      services_(std::move(services)),
      processor_(std::move(processor)) {}

WallpaperController::~WallpaperController() = default;

void WallpaperController::start() {
    // No observer is set yet, so none of this notifies anybody.
    const bool enabled = services_.defaults->isEnabled();
    const bool atLogin = services_.loginItem->status() == LoginItemStatus::enabled;
    state_.update([&](ControllerState& s) {
        s.isEnabled = enabled;
        s.launchAtLogin = atLogin;
    });
    const std::vector<Display> displays = services_.displays->screens();
    const std::optional<Display> display = workingDisplay(displays);
    showSummaryOf(display);
    const PanelView view = panelView(displays);
    if (enabled && display && view != PanelView::alone) {
        // Started with the lid closed or the panel mirrored: the effect waits for the panel.
        stepAside(view, *display, displays);
    } else if (enabled) {
        applyCurrentWallpaper(false);
    } else if (display && services_.defaults->originalRecord().isEmpty() &&
               services_.defaults->recordedActivities().empty()) {
        // A processed picture showing with the effect marked off and nothing on record: the
        // preferences were lost while it showed (a damaged or replaced file). Said at once,
        // as a switch-off would say it, and tried again until a record can be read or the
        // user picks a picture.
        const std::optional<Url> shown = services_.workspace->desktopImageURL(*display);
        if (shown && processor_->isGeneratedWallpaper(*shown)) {
            stateOf(*display).isRestorePending = true;
            state_.update([](ControllerState& s) { s.isEnabled = true; });
            showError(translated(messages::originalRecordLost), false);
        }
    }
    // The check holds the controller weakly: the monitor's timer must never keep it alive.
    monitor_ = std::make_unique<ChangeMonitor>(services_.scheduler, services_.changes,
                                               services_.displays,
                                               [weakSelf = weak_from_this()] {
                                                   if (const auto self = weakSelf.lock()) {
                                                       self->checkForChanges();
                                                   }
                                               });
    monitor_->start();
}

std::optional<Display> WallpaperController::displayToWorkOn(PanelView* view) {
    // A render in flight is the only guard against overlapping work: an apply or restore
    // asked for meanwhile is ignored, not queued.
    if (isBusy()) {
        return std::nullopt;
    }
    const std::vector<Display> displays = services_.displays->screens();
    std::optional<Display> display = workingDisplay(displays);
    if (!display) {
        showError(translated(messages::noMainDisplay), true);
    }
    if (view) {
        *view = panelView(displays);
    }
    return display;
}

void WallpaperController::showSummaryOf(const std::optional<Display>& display) {
    const std::string summary = displaySummary(display);
    state_.update([&](ControllerState& s) { s.screenSummary = summary; });
}

void WallpaperController::storeEnabled(bool enabled) {
    services_.defaults->setEnabled(enabled);
}

void WallpaperController::markEnabled(const std::string& message) {
    storeEnabled(true);
    state_.update([&](ControllerState& s) {
        s.isEnabled = true;
        s.hasError = false;
        s.statusMessage = message;
    });
}

void WallpaperController::showError(const std::string& message, bool disableEffect) {
    if (disableEffect) {
        storeEnabled(false);
    }
    state_.update([&](ControllerState& s) {
        s.isEnabled = s.isEnabled && !disableEffect;
        s.hasError = true;
        s.statusMessage = message;
        s.isBusy = false;
    });
}

void WallpaperController::setEffectEnabled(bool on) {
    state_.update([](ControllerState& s) { s.hasError = false; });
    if (on) {
        applyCurrentWallpaper(false);
    } else {
        restoreOriginalWallpaper();
    }
}

}  // namespace quillhaven
