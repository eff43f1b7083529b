#pragma once

// The monitors as mutter lays them out (org.gnome.Mutter.DisplayConfig.GetCurrentState), and
// what follows from that for one picture spread over all of them: mutter draws a "spanned"
// picture over the box of its layout and stretches each monitor's part of it onto that
// monitor (meta-background.c). Qt's screens do not serve here: in mutter's physical layout
// mode qtwayland reports sizes divided by the scale, which is not mutter's layout.

#include <optional>
#include <string>
#include <vector>

#include "controller/desktop_services.h"
#include "platform/displays/display_mapping.h"
#include "render/span_layout.h"

// GLib's own declaration, so that this header stays free of GLib's (which clash with Qt's
// keywords where both are included).
typedef struct _GVariant GVariant;

namespace quillhaven::gnome {

struct MutterMonitor {
    std::string connector;
    bool builtIn = false;
    bool primary = false;
    // Its logical monitor's place in the layout and scale, and its current mode as it is
    // turned, in pixels.
    SpanMonitor place;
    friend bool operator==(const MutterMonitor&, const MutterMonitor&) = default;
};

struct MutterLayout {
    // Coordinates in logical pixels (a mode divided by its scale), as from GNOME 50 by
    // default; otherwise in physical pixels, as under X11.
    bool logical = false;
    std::vector<MutterMonitor> monitors;
    friend bool operator==(const MutterLayout&, const MutterLayout&) = default;
};

// The layout in a GetCurrentState reply,
// `(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})`; monitors that are off (in no logical
// monitor, or without a current mode) are left out. None for a reply of another shape.
std::optional<MutterLayout> parseCurrentState(GVariant* state);

// The monitors as the window system would describe them, in device-independent pixels.
std::vector<ScreenDescription> screensOf(const MutterLayout& layout);

// The picture that spans every monitor with the panel on `panelConnector` shown 1:1 at its
// pixels, the others drawn with `fill`; none when the panel is not in the layout or shows
// alone.
std::optional<SpanLayout> spanLayoutOf(const MutterLayout& layout,
                                       const std::string& panelConnector, const SpanFill& fill);

// How GNOME's picture-options, primary-color, secondary-color and color-shading-type fill a
// monitor; an unknown or missing value reads as GNOME's default.
SpanFill spanFillOf(const std::optional<std::string>& pictureOptions,
                    const std::optional<std::string>& primaryColor,
                    const std::optional<std::string>& secondaryColor,
                    const std::optional<std::string>& shading);

}  // namespace quillhaven::gnome
