// Following the displays: a panel that changed its mode, scale or rotation is rendered for
// again; a panel that went away (the lid closed) or is mirrored steps aside, and comes back
// by itself once it shows alone again.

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
        if (!steppedAside_) {
            stepAside(view, display);
        } else if (statusMessage() != asideMessage(view) && !hasError()) {
            state_.update([&](ControllerState& s) { s.statusMessage = asideMessage(view); });
        }
        return true;
    }
    if (steppedAside_) {
        // Back over whatever the user shows now, which is recorded afresh.
        log::debug(log::Layer::controller, "The panel shows alone again; the effect comes back");
        steppedAside_ = false;
        applyCurrentWallpaper(false);
        return true;
    }
    if (renderedFor_ && *renderedFor_ != renderLayoutOf(display, renderedFor_->spanned, displays)) {
        log::debug(log::Layer::controller,
                  "The panel changed since its picture was rendered; rendering again");
        applyCurrentWallpaper(true);
        return true;
    }
    return false;
}

void WallpaperController::stepAside(PanelView view, const Display& display) {
    log::debug(log::Layer::controller,
              view == PanelView::mirrored
                  ? "The panel is mirrored; the user's own pictures show meanwhile"
                  : "The panel is away; the user's own pictures show meanwhile");
    pendingApplies_.clear();
    // The desktop the processed pictures were set on, where this process set them: with the
    // lid closed the panel is no longer in the list.
    restoreSurfacesOf(appliedPanel_.value_or(display), false, view);
}

std::string WallpaperController::asideMessage(PanelView view) {
    return translated(view == PanelView::mirrored ? messages::panelMirrored
                                                  : messages::panelAway);
}

}  // namespace quillhaven
