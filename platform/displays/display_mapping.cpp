#include "platform/displays/display_mapping.h"

#include "controller/display_rules.h"
#include "platform/displays/notch_detection.h"

namespace quillhaven {

std::vector<Display> mapScreensToDisplays(const std::vector<ScreenDescription>& screens,
                                          const NotchHeights& notch,
                                          const std::string& namedPanel) {
    std::vector<Display> displays;
    displays.reserve(screens.size());
    for (const ScreenDescription& screen : screens) {
        Display display;
        display.connector = screen.name;
        display.isBuiltIn = screen.builtIn && namedPanel.empty()
                                ? *screen.builtIn
                                : isBuiltInPanel(screen.name, screens.size(), namedPanel);
        display.isPrimary = screen.isPrimary;
        display.geometry = Rect{screen.x, screen.y, screen.width, screen.height};
        display.devicePixelRatio = screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1;
        if (display.isBuiltIn) {
            display.notchHeight = notch.builtInPanel;
        }
        displays.push_back(std::move(display));
    }
    // The override goes where the controller will look for the notch; to a named panel
    // alone, so that with its output off (the lid closed) no other display takes it.
    if (const auto target = workingDisplayIndex(displays);
        notch.override && target && (namedPanel.empty() || displays[*target].isBuiltIn)) {
        displays[*target].notchHeight = notch.override;
    }
    return displays;
}

}  // namespace quillhaven
