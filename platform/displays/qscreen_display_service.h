#pragma once

// The displays of the running graphical session, read from QScreen on every call, with the
// notch found on the built-in panel (or given by QUILLHAVEN_NOTCH_HEIGHT; the panel's
// connector may be named by QUILLHAVEN_PANEL_CONNECTOR).

#include <string>
#include <vector>

#include "controller/desktop_services.h"
#include "platform/displays/display_mapping.h"
#include "platform/displays/notch_detection.h"

namespace quillhaven {

class QScreenDisplayService : public DisplayService {
public:
    explicit QScreenDisplayService(NotchSources sources = {});
    std::vector<Display> screens() override;
    // Follows QGuiApplication's screens: added, removed, made primary, or changed.
    bool watch(Task changed) override;

private:
    NotchSources sources_;
};

// The notch heights as they are now: detected on the panel, and the override. Read afresh
// each time: the rows can be switched on by a reboot with another parameter and the override
// can differ between runs; both are a handful of tiny reads.
NotchHeights currentNotchHeights(const NotchSources& sources);
// The panel's connector as the user named it (QUILLHAVEN_PANEL_CONNECTOR), or empty.
std::string namedPanelConnector();

}  // namespace quillhaven
