// Applying the effect: the checks on the notched display and its picture, recording the
// user's original, and the rendering job that sets the generated picture when it ends.

#include <utility>

#include "controller/display_rules.h"
#include "controller/messages.h"
#include "controller/original_record.h"
#include "controller/wallpaper_controller.h"
#include "core/log.h"
#include "core/result.h"
#include "core/translation.h"

namespace quillhaven {

namespace {

// Where a shown picture is processed from. A generated picture is processed from the
// recorded original, so the band is never drawn over a band; with no record at all it is
// processed as it is. A record that cannot be used now is kept, and the failure reported.
Result<Url> processingSource(const WallpaperProcessor& processor, const Url& shown,
                             const std::optional<std::string>& recordedPath) {
    if (!processor.isGeneratedWallpaper(shown)) {
        return shown;
    }
    const RecordedOriginal record = classifyRecordedPath(recordedPath);
    switch (record.state) {
        case RecordedOriginal::State::usable:
            return Url::fileURLWithPath(record.path);
        case RecordedOriginal::State::missing:
            return Result<Url>::failure(translated(messages::originalMissingPrefix) + record.path);
        case RecordedOriginal::State::unusable:
            return Result<Url>::failure(translated(messages::originalUnusablePrefix) +
                                        record.path);
        case RecordedOriginal::State::none:
            break;
    }
    return shown;
}

}  // namespace

void WallpaperController::applyCurrentWallpaper(bool force) {
    PanelView view = PanelView::alone;
    std::optional<Display> display = displayToWorkOn(&view);
    if (!display) {
        return;
    }
    if (!hasNotch(*display)) {
        showError(translated(messages::noNotch), true);
        return;
    }
    if (view == PanelView::mirrored) {
        // Switched on while mirrored: on, and waiting for the panel to show alone.
        markEnabled(asideMessage(view));
        if (!steppedAside_) {
            stepAside(view, *display, {*display});
        }
        return;
    }
    steppedAside_ = false;
    const std::vector<Display> surfaces = surfacesOf(*display);
    if (surfaces.empty()) {
        const std::string reason = services_.workspace->lastReadFailure();
        showError(reason.empty() ? std::string(translated(messages::noCurrentWallpaper)) : reason,
                  false);
        return;
    }
    forgetRemovedActivities(*display, surfaces);
    startApplies(surfaces, surfaces, force);
}

void WallpaperController::startApplies(const std::vector<Display>& toApply,
                                       const std::vector<Display>& all, bool force) {
    pendingApplies_.clear();
    for (const Display& surface : toApply) {
        pendingApplies_.emplace_back(surface, force);
    }
    roundSurfaces_ = all;
    generatedSetInRound_ = false;
    roundError_.reset();
    applyNextSurface();
}

void WallpaperController::continueApplies() {
    noteRoundError();
    applyNextSurface();
}

void WallpaperController::noteRoundError() {
    if (!hasError()) {
        return;
    }
    roundError_ = statusMessage();
    // A desktop that switched the effect off (a switch-on refused, a record that could not
    // be kept) ends the round: the others are left as they are.
    if (!isEnabled()) {
        pendingApplies_.clear();
    }
}

void WallpaperController::applyNextSurface() {
    while (!pendingApplies_.empty()) {
        const auto [surface, force] = pendingApplies_.front();
        pendingApplies_.erase(pendingApplies_.begin());
        if (applySurface(surface, force)) {
            return;
        }
        noteRoundError();
    }
    // One desktop's problem is not hidden by the next one's success.
    if (roundError_ && !hasError() && isEnabled()) {
        showError(*roundError_, false);
    }
    roundError_.reset();
    if (generatedSetInRound_) {
        generatedSetInRound_ = false;
        removeUnusedGeneratedPictures(roundSurfaces_);
    }
}

bool WallpaperController::applySurface(const Display& surface, bool force) {
    const std::optional<ShownPictures> shown =
        readShownPictures(*services_.workspace, surface);
    if (!shown) {
        // The desktop's own reason (a shell that refuses or is away) says more than ours.
        // A desktop that cannot be read now may be back in a moment: an effect that is on
        // stays on, so following goes on once it is.
        const std::string reason = services_.workspace->lastReadFailure();
        showError(reason.empty() ? std::string(translated(messages::noCurrentWallpaper)) : reason,
                  false);
        return false;
    }
    // The pictures this process generated are still showing: nothing to do.
    if (!force && isOursShowing(surface, *shown)) {
        markEnabled(translated(messages::effectOn));
        return false;
    }
    stateOf(surface).isRestorePending = false;
    // A picture that cannot be changed (an administrator's lock) is not the user's choice
    // either, so nothing is recorded; the effect keeps its state and the next check tries
    // again once the lock is gone.
    if (const auto blocker = services_.workspace->pictureChangeBlocker(surface)) {
        showError(*blocker, false);
        return false;
    }

    // Whatever of the user's shows is recorded before anything is replaced; a generated
    // picture is never recorded as theirs.
    const auto isUsers = [&](const std::optional<Url>& url) {
        return url && !processor_->isGeneratedWallpaper(*url);
    };
    if ((isUsers(shown->light) || isUsers(shown->dark) || isUsers(shown->lockScreen)) &&
        !recordOriginal(*shown, surface)) {
        showError(translated(messages::originalNotRecorded), true);
        return false;
    }
    const OriginalRecord record = recordOf(surface);
    // A picture of ours made before its own was recorded came from the light one.
    const auto orLight = [&](const std::optional<std::string>& path) {
        return path ? path : record.path;
    };
    const Result<Url> lightSource = processingSource(*processor_, shown->light, record.path);
    const std::optional<Result<Url>> darkSource =
        shown->dark ? std::optional(processingSource(*processor_, *shown->dark,
                                                     orLight(record.darkPath)))
                    : std::nullopt;
    for (const Result<Url>* source : {&lightSource, darkSource ? &*darkSource : nullptr}) {
        if (source && !source->succeeded()) {
            showError(source->error(), false);
            return false;
        }
    }

    // Each picture must be one that can be processed, or the user's choice stands as it is.
    if (const auto problem = refusalFor(lightSource.value())) {
        refuseUnprocessable(surface, *shown, shown->light, *problem);
        return false;
    }
    if (darkSource) {
        if (const auto problem = refusalFor(darkSource->value())) {
            refuseUnprocessable(surface, *shown, *shown->dark, *problem);
            return false;
        }
    }

    // Where the desktop spreads one picture over every display, the others are drawn in it
    // as the user's own options draw them.
    const std::optional<SpanLayout> span =
        services_.workspace->spanFor(surface, record.desktopSettings);
    const auto requestFor = [&](const Url& source) {
        WallpaperProcessingRequest request = renderRequestFor(surface, source);
        request.span = span;
        return request;
    };
    const bool spans = services_.workspace->spansDisplays();
    const bool lockScreen = shown->lockScreen.has_value();
    RenderPlan plan{*shown,
                    {{Role::light, requestFor(lightSource.value())}},
                    {},
                    false,
                    span.has_value(),
                    renderLayoutOf(surface, spans,
                                   spans || lockScreen ? services_.displays->screens()
                                                       : std::vector<Display>{},
                                   lockScreen)};
    if (darkSource) {
        plan.renders.emplace_back(Role::dark, requestFor(darkSource->value()));
    }
    // The lock screen is a picture of its own, but one that cannot be processed leaves the
    // lock screen as it is rather than the desktop unprocessed. It shows one picture on every
    // screen, so with a monitor beside the panel it keeps the user's own.
    if (const std::optional<Url>& lock = shown->lockScreen;
        lock && plan.layout.panelAlone.value_or(true)) {
        if (lock->isSameLocation(shown->light)) {
            plan.lockScreenAsLight = true;
        } else if (const Result<Url> source =
                       processingSource(*processor_, *lock, orLight(record.lockScreenPath));
                   !source.succeeded()) {
            log::warning(log::Layer::controller, "Lock screen left as it is: " + source.error());
        } else if (const auto problem = refusalFor(source.value())) {
            log::warning(log::Layer::controller,
                         "Lock screen left as it is: " + problem->message);
        } else {
            plan.renders.emplace_back(Role::lockScreen,
                                      renderRequestFor(surface, source.value()));
        }
    }

    state_.update([](ControllerState& s) {
        s.isBusy = true;
        s.statusMessage = translated(messages::processing);
        s.hasError = false;
    });
    startRenderingJob(std::move(plan), surface);
    return true;
}

std::optional<WallpaperController::Refusal> WallpaperController::refusalFor(
    const Url& source) const {
    const std::string stillOnly = translated(messages::stillImagesOnly);
    if (!source.isFileURL()) {
        return Refusal{stillOnly, stillOnly};
    }
    const PictureSurvey survey = processor_->surveyPicture(source);
    if (!survey.imageCount) {
        const std::string why = survey.problem.description();
        return Refusal{
            translated(messages::pictureUnreadablePrefix) + source.path() + " (" + why + ")", why};
    }
    if (*survey.imageCount != 1) {
        return Refusal{stillOnly, stillOnly};
    }
    return std::nullopt;
}

void WallpaperController::startRenderingJob(RenderPlan plan, const Display& display) {
    // The job holds the controller, its plan and the display it started with until it ends;
    // the result comes back through the main loop before any field is touched.
    std::shared_ptr<WallpaperController> self = shared_from_this();
    std::shared_ptr<Scheduler> scheduler = services_.scheduler;
    std::shared_ptr<const WallpaperProcessor> processor = processor_;
    const WallpaperProcessingRequest request = plan.renders.at(plan.generated.size()).second;
    processor->process(
        request,
        [self, plan = std::move(plan), display](ProcessingResult result) {
            self->finishRenderingJob(result, plan, display);
        },
        [scheduler](Task task) { scheduler->post(std::move(task)); },
        [scheduler](Task task) { scheduler->runInBackground(std::move(task)); });
}

void WallpaperController::finishRenderingJob(const ProcessingResult& result, RenderPlan plan,
                                             const Display& display) {
    if (userChosePictureDuringRender(display, plan.shownAtStart)) {
        // Setting the processed copy now would cover the user's new choice and leave it
        // unrecorded, so a later restore could never bring it back; and a failure belongs to
        // a picture no longer shown. Start over with the new picture instead; an unused file
        // goes with the next clean-up.
        state_.update([](ControllerState& s) { s.isBusy = false; });
        pendingApplies_.insert(pendingApplies_.begin(), {display, false});
        applyNextSurface();
        return;
    }
    const Role role = plan.renders.at(plan.generated.size()).first;
    if (result.succeeded()) {
        plan.generated.emplace(role, result.value());
    } else if (role == Role::lockScreen) {
        log::warning(log::Layer::controller,
                     "Lock screen left as it is: " + result.error().localizedDescription());
        plan.renders.pop_back();
    } else {
        // The file may have gone or changed since the checks before the render.
        const std::string& why = result.error().localizedDescription();
        const Url& failing =
            role == Role::dark ? *plan.shownAtStart.dark : plan.shownAtStart.light;
        refuseUnprocessable(display, plan.shownAtStart, failing, {why, why});
        state_.update([](ControllerState& s) { s.isBusy = false; });
        continueApplies();
        return;
    }
    if (plan.generated.size() < plan.renders.size()) {
        startRenderingJob(std::move(plan), display);
        return;
    }
    setGeneratedPictures(plan, display);
    state_.update([](ControllerState& s) { s.isBusy = false; });
    continueApplies();
}

void WallpaperController::setGeneratedPictures(const RenderPlan& plan, const Display& display) {
    Workspace& workspace = *services_.workspace;
    const auto generated = [&](Role role) -> std::optional<Url> {
        const auto found = plan.generated.find(role);
        return found == plan.generated.end() ? std::nullopt : std::optional(found->second);
    };
    const Url light = *generated(Role::light);
    const std::optional<Url> dark = generated(Role::dark);
    const std::optional<Url> lock =
        plan.lockScreenAsLight ? std::optional(light) : generated(Role::lockScreen);
    const DesktopPictureOptions options =
        plan.spanned ? spannedPictureOptions() : generatedPictureOptions();
    const Outcome outcome = dark ? workspace.setDesktopImageURLs(light, *dark, display, options)
                                 : workspace.setDesktopImageURL(light, display, options);
    if (!outcome.succeeded()) {
        // The generated files stay until the next successful apply clears the folder. A
        // desktop that refuses a reprocess (a shell that went away meanwhile) still shows
        // the earlier processed picture, or cannot say: an effect that was on then stays
        // on, and following resumes once the desktop is back. Over a picture of the
        // user's, the effect goes off, so the refusal is not retried at every check.
        const std::optional<Url> shown = workspace.desktopImageURL(display);
        const bool stillProcessed = !shown || processor_->isGeneratedWallpaper(*shown);
        showError(outcome.errorDescription(), !(isEnabled() && stillProcessed));
        return;
    }
    SurfaceState& kept = stateOf(display);
    kept.generatedLight = light;
    kept.generatedDark = dark;
    const std::optional<Url> lockShown = std::exchange(kept.generatedLockScreen, std::nullopt);
    if (lock) {
        if (const Outcome locked = workspace.setLockScreenImageURL(*lock, display);
            locked.succeeded()) {
            kept.generatedLockScreen = lock;
        } else {
            log::warning(log::Layer::controller,
                         "Lock screen left as it is: " + locked.errorDescription());
        }
    } else if (lockShown && !plan.layout.panelAlone.value_or(true)) {
        // A monitor came beside the panel: the lock screen gets the user's own back.
        const OriginalRecord record = recordOf(display);
        const Outcome given = record.desktopSettings
                                  ? workspace.restoreLockScreen(*record.desktopSettings, display)
                                  : Outcome::failure("no settings of the lock screen recorded");
        if (!given.succeeded()) {
            kept.generatedLockScreen = lockShown;
            log::warning(log::Layer::controller,
                         "Processed lock screen left beside a monitor: " + given.errorDescription());
        }
    }
    kept.unprocessable.clear();
    kept.generatedOptions = options;
    appliedPanel_ = display;
    appliedPanel_->activity.clear();
    renderedFor_ = plan.layout;
    noteAppliedSettings(display);
    markEnabled(translated(messages::effectOn));
    generatedSetInRound_ = true;
}

bool WallpaperController::userChosePictureDuringRender(const Display& display,
                                                       const ShownPictures& shownAtStart) {
    const std::optional<ShownPictures> shownNow =
        readShownPictures(*services_.workspace, display);
    return shownNow && !showSameFiles(*shownNow, shownAtStart);
}

bool WallpaperController::isOursShowing(const Display& surface, const ShownPictures& shown) {
    // Desktops spell paths their own way; the same file under another spelling is still the
    // generated picture and must not start a render on every check.
    const SurfaceState& kept = stateOf(surface);
    if (!kept.generatedLight) {
        return false;
    }
    // A lock screen left as it was (a picture that could not be processed) is the user's.
    ShownPictures ours{*kept.generatedLight, kept.generatedDark, kept.generatedLockScreen};
    if (!ours.lockScreen) {
        ours.lockScreen = shown.lockScreen;
    }
    return showSameFiles(shown, ours);
}

}  // namespace quillhaven
