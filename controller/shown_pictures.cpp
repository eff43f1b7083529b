#include "controller/shown_pictures.h"

namespace quillhaven {

std::optional<ShownPictures> readShownPictures(Workspace& workspace, const Display& display) {
    std::optional<Url> light = workspace.desktopImageURL(display);
    if (!light) {
        return std::nullopt;
    }
    std::optional<Url> dark = workspace.darkDesktopImageURL(display);
    if (dark && dark->isSameLocation(*light)) {
        dark.reset();
    }
    std::optional<Url> lockScreen =
        display.withLockScreen ? workspace.lockScreenImageURL(display) : std::nullopt;
    return ShownPictures{std::move(*light), std::move(dark), std::move(lockScreen)};
}

namespace {

bool sameFile(const std::optional<Url>& a, const std::optional<Url>& b) {
    return a.has_value() == b.has_value() && (!a || a->isSameLocation(*b));
}

}  // namespace

bool showSameFiles(const ShownPictures& a, const ShownPictures& b) {
    return a.light.isSameLocation(b.light) && sameFile(a.dark, b.dark) &&
           sameFile(a.lockScreen, b.lockScreen);
}

}  // namespace quillhaven
