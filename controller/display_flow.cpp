// Following the displays: a panel that changed its mode, scale or rotation is rendered for
// again; a panel that went away (the lid closed) or is mirrored steps aside, and comes back
// by itself once it shows alone again. Where a desktop numbers its screens by their order
// (Plasma), a desktop moves with its number when the order changes: the processed one onto
// another monitor, which gets the user's picture back while the panel's new one is processed.

#include "controller/display_rules.h"
#include "controller/messages.h"
#include "controller/wallpaper_controller.h"
#include "core/log.h"
#include "core/translation.h"

namespace quillhaven {

bool WallpaperController::followDisplays(const std::vector<Display>& displays,
                                         const Display& display) {
    const PanelView view = panelView(displays);
    if (view != PanelView::alone) {
        // Stepped aside already, a processed picture may still show: a shell that gives
        // desktops to other screens may do so only after a while (Plasma).
        if (!steppedAside_ || !showingProcessed(displays, {}).empty()) {
            stepAside(view, display, displays);
        } else if (statusMessage() != asideMessage(view) && !hasError()) {
            state_.update([&](ControllerState& s) { s.statusMessage = asideMessage(view); });
        }
        return true;
    }
    if (std::vector<std::string> arrangement = arrangementOf(displays);
        arrangement != lastArrangement_) {
        lastArrangement_ = std::move(arrangement);
        if (movedToPanel(displays, display)) {
            return true;
        }
    }
    if (steppedAside_) {
        // Back over whatever the user shows now, which is recorded afresh.
        log::debug(log::Layer::controller, "The panel shows alone again; the effect comes back");
        steppedAside_ = false;
        applyCurrentWallpaper(false);
        return true;
    }
    if (renderedFor_ && *renderedFor_ != renderLayoutOf(display, renderedFor_->spanned, displays,
                                                        renderedFor_->panelAlone.has_value())) {
        log::debug(log::Layer::controller,
                   "The panel changed since its picture was rendered; rendering again");
        applyCurrentWallpaper(true);
        return true;
    }
    return false;
}

void WallpaperController::stepAside(PanelView view, const Display& display,
                                    const std::vector<Display>& displays) {
    log::debug(log::Layer::controller,
               view == PanelView::mirrored
                   ? "The panel is mirrored; the user's own pictures show meanwhile"
                   : "The panel is away; the user's own pictures show meanwhile");
    pendingApplies_.clear();
    // Every display that shows a processed picture now (with the lid closed Plasma gives the
    // panel's desktop to the monitor that took its number); else the desktop the pictures
    // were set on, where this process set them, or the display in its place.
    std::vector<Display> showing = showingProcessed(displays, {});
    if (showing.empty()) {
        showing.push_back(appliedPanel_.value_or(display));
    }
    for (const Display& shown : showing) {
        restoreSurfacesOf(shown, false, view, showing.size() == 1);
    }
    if (showing.size() > 1) {
        // Once every display is back, so that none loses its picture while another is.
        std::vector<Display> surfaces;
        for (const Display& shown : showing) {
            const std::vector<Display> of = surfacesOf(shown);
            surfaces.insert(surfaces.end(), of.begin(), of.end());
        }
        removeUnusedGeneratedPictures(surfaces);
    }
}

bool WallpaperController::movedToPanel(const std::vector<Display>& displays, const Display& panel) {
    const std::vector<Display> moved = showingProcessed(displays, panel.connector);
    if (moved.empty()) {
        return false;
    }
    log::debug(log::Layer::controller,
               "A processed desktop moved to another display; it goes back to the user's "
               "picture and the panel's is processed");
    // The generated folder is cleared when the panel's new picture is set.
    for (const Display& other : moved) {
        restoreSurfacesOf(other, false, PanelView::alone, false);
    }
    steppedAside_ = false;
    applyCurrentWallpaper(false);
    return true;
}

std::vector<Display> WallpaperController::showingProcessed(const std::vector<Display>& displays,
                                                           const std::string& except) {
    std::vector<Display> showing;
    // One picture for every display shows on the panel's desktop too.
    if (services_.workspace->spansDisplays()) {
        return showing;
    }
    for (const Display& display : displays) {
        if (display.connector == except) {
            continue;
        }
        const std::optional<Url> shown = services_.workspace->desktopImageURL(display);
        if (shown && processor_->isGeneratedWallpaper(*shown)) {
            showing.push_back(display);
        }
    }
    return showing;
}

std::string WallpaperController::asideMessage(PanelView view) {
    return translated(view == PanelView::mirrored ? messages::panelMirrored : messages::panelAway);
}

}  // namespace quillhaven
