#include "platform/gnome/mutter_layout.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/gnome/gnome_color_text.h"

namespace quillhaven::gnome {

namespace {

struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

constexpr const char* stateType = "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})";

bool booleanProperty(GVariant* properties, const char* name) {
    gboolean value = FALSE;
    return g_variant_lookup(properties, name, "b", &value) && value;
}

struct MonitorMode {
    bool builtIn = false;
    int width = 0;
    int height = 0;
};

// Each monitor that has a current mode, by connector.
std::map<std::string, MonitorMode> currentModes(GVariant* monitors) {
    std::map<std::string, MonitorMode> found;
    const gsize count = g_variant_n_children(monitors);
    for (gsize i = 0; i < count; ++i) {
        VariantPtr monitor(g_variant_get_child_value(monitors, i));
        const gchar* connector = nullptr;
        g_variant_get_child(monitor.get(), 0, "(&ssss)", &connector, nullptr, nullptr, nullptr);
        VariantPtr modes(g_variant_get_child_value(monitor.get(), 1));
        VariantPtr properties(g_variant_get_child_value(monitor.get(), 2));
        const gsize modeCount = g_variant_n_children(modes.get());
        for (gsize m = 0; m < modeCount; ++m) {
            VariantPtr mode(g_variant_get_child_value(modes.get(), m));
            gint32 width = 0;
            gint32 height = 0;
            g_variant_get_child(mode.get(), 1, "i", &width);
            g_variant_get_child(mode.get(), 2, "i", &height);
            VariantPtr modeProperties(g_variant_get_child_value(mode.get(), 6));
            if (booleanProperty(modeProperties.get(), "is-current") && width > 0 && height > 0) {
                found[connector] =
                    MonitorMode{booleanProperty(properties.get(), "is-builtin"), width, height};
            }
        }
    }
    return found;
}

std::uint32_t colourValue(const std::optional<std::string>& text, std::uint32_t fallback) {
    const std::optional<Color> colour = text ? parseColorText(*text) : std::nullopt;
    if (!colour) {
        return fallback;
    }
    return (static_cast<std::uint32_t>(componentByte(colour->red)) << 16) |
           (static_cast<std::uint32_t>(componentByte(colour->green)) << 8) |
           static_cast<std::uint32_t>(componentByte(colour->blue));
}

}  // namespace

std::optional<MutterLayout> parseCurrentState(GVariant* state) {
    if (state == nullptr || !g_variant_is_of_type(state, G_VARIANT_TYPE(stateType))) {
        return std::nullopt;
    }
    VariantPtr monitors(g_variant_get_child_value(state, 1));
    VariantPtr logicalMonitors(g_variant_get_child_value(state, 2));
    VariantPtr properties(g_variant_get_child_value(state, 3));
    MutterLayout layout;
    guint32 mode = 0;
    layout.logical = g_variant_lookup(properties.get(), "layout-mode", "u", &mode) && mode == 1;
    const std::map<std::string, MonitorMode> modes = currentModes(monitors.get());
    const gsize count = g_variant_n_children(logicalMonitors.get());
    for (gsize i = 0; i < count; ++i) {
        VariantPtr logical(g_variant_get_child_value(logicalMonitors.get(), i));
        gint32 x = 0;
        gint32 y = 0;
        gdouble scale = 1;
        guint32 transform = 0;
        gboolean primary = FALSE;
        g_variant_get_child(logical.get(), 0, "i", &x);
        g_variant_get_child(logical.get(), 1, "i", &y);
        g_variant_get_child(logical.get(), 2, "d", &scale);
        g_variant_get_child(logical.get(), 3, "u", &transform);
        g_variant_get_child(logical.get(), 4, "b", &primary);
        VariantPtr specs(g_variant_get_child_value(logical.get(), 5));
        const gsize specCount = g_variant_n_children(specs.get());
        for (gsize s = 0; s < specCount; ++s) {
            const gchar* connector = nullptr;
            g_variant_get_child(specs.get(), s, "(&ssss)", &connector, nullptr, nullptr, nullptr);
            const auto found = modes.find(connector);
            if (found == modes.end() || !(scale > 0)) {
                continue;
            }
            // A quarter turn either way (1, 3, and their mirrored 5, 7) swaps the sides.
            const bool turned = transform % 2 == 1;
            layout.monitors.push_back(MutterMonitor{
                connector, found->second.builtIn, primary != FALSE,
                SpanMonitor{x, y, turned ? found->second.height : found->second.width,
                            turned ? found->second.width : found->second.height, scale}});
        }
    }
    return layout;
}

std::vector<ScreenDescription> screensOf(const MutterLayout& layout) {
    std::vector<ScreenDescription> screens;
    for (const MutterMonitor& monitor : layout.monitors) {
        const SpanMonitor& place = monitor.place;
        // In physical mode the layout is in pixels: device-independent pixels are those
        // divided by the scale, as an application sees them.
        const double toPoints = layout.logical ? 1 : 1 / place.scale;
        ScreenDescription screen{monitor.connector,
                                 place.x * toPoints,
                                 place.y * toPoints,
                                 place.pixelWidth / place.scale,
                                 place.pixelHeight / place.scale,
                                 place.scale,
                                 monitor.primary,
                                 monitor.builtIn};
        screens.push_back(std::move(screen));
    }
    return screens;
}

std::optional<SpanLayout> spanLayoutOf(const MutterLayout& layout,
                                       const std::string& panelConnector, const SpanFill& fill) {
    std::vector<SpanMonitor> monitors;
    std::optional<std::size_t> panel;
    for (const MutterMonitor& monitor : layout.monitors) {
        if (monitor.connector == panelConnector) {
            panel = monitors.size();
        }
        monitors.push_back(monitor.place);
    }
    return panel ? spanOverMonitors(monitors, *panel, layout.logical, fill) : std::nullopt;
}

SpanFill spanFillOf(const std::optional<std::string>& pictureOptions,
                    const std::optional<std::string>& primaryColor,
                    const std::optional<std::string>& secondaryColor,
                    const std::optional<std::string>& shading) {
    static const std::map<std::string, PictureStyle> styles{
        {"none", PictureStyle::none},           {"wallpaper", PictureStyle::tiled},
        {"centered", PictureStyle::centered},   {"scaled", PictureStyle::scaled},
        {"stretched", PictureStyle::stretched}, {"zoom", PictureStyle::zoom},
        {"spanned", PictureStyle::spanned}};
    SpanFill fill;
    if (pictureOptions) {
        if (const auto found = styles.find(*pictureOptions); found != styles.end()) {
            fill.style = found->second;
        }
    }
    // GNOME's defaults: a dark blue, and black.
    fill.primary = colourValue(primaryColor, 0x023c88);
    fill.secondary = colourValue(secondaryColor, 0x000000);
    if (shading == "horizontal") {
        fill.shading = Shading::horizontal;
    } else if (shading == "vertical") {
        fill.shading = Shading::vertical;
    }
    return fill;
}

}  // namespace quillhaven::gnome
