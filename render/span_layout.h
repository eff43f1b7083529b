#pragma once

// One picture spread over every monitor, as GNOME shows a picture whose option is "spanned":
// each monitor shows its own part of it, stretched onto its pixels. The wallpaper is then
// composed for all of them at once: the panel's part is the processed rendering, 1:1 at its
// pixels, and every other monitor's part is the user's own picture as the user's options
// draw it there. Plain C++, so the controller and the desktops can describe it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillhaven {

// How the user's own picture fills a monitor: GNOME's picture options.
enum class PictureStyle { none, tiled, centered, scaled, stretched, zoom, spanned };
// The colour under a picture that does not cover the monitor: one colour, or a gradient
// from the primary to the secondary, left to right or top to bottom.
enum class Shading { solid, horizontal, vertical };

struct SpanFill {
    PictureStyle style = PictureStyle::zoom;
    std::uint32_t primary = 0;    // 0xRRGGBB
    std::uint32_t secondary = 0;  // 0xRRGGBB
    Shading shading = Shading::solid;
    friend bool operator==(const SpanFill&, const SpanFill&) = default;
};

// A monitor other than the panel.
struct SpanRegion {
    // Where its part lies in the picture, in the picture's pixels; the edges may fall
    // between pixels.
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // What the desktop draws on it before stretching it onto that part: the monitor's own
    // pixels (its size in the layout times its scale).
    double frameWidth = 0;
    double frameHeight = 0;
    // Its place and size in the desktop's layout, where a tiled picture is laid out.
    double layoutX = 0;
    double layoutY = 0;
    double layoutWidth = 0;
    double layoutHeight = 0;
    friend bool operator==(const SpanRegion&, const SpanRegion&) = default;
};

struct SpanLayout {
    // The whole picture, in pixels.
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Where the panel's canvas lies in it, 1:1.
    std::int64_t panelX = 0;
    std::int64_t panelY = 0;
    // The size of the desktop's layout, where a tiled picture is centred.
    double layoutWidth = 0;
    double layoutHeight = 0;
    SpanFill fill;
    std::vector<SpanRegion> others;
    friend bool operator==(const SpanLayout&, const SpanLayout&) = default;

    // One line of numbers, for passing between processes, and back; none for a malformed
    // line or one out of the bounds a picture can have.
    std::string serialized() const;
    static std::optional<SpanLayout> parse(std::string_view line);
};

// One monitor of a layout: its place in the layout's coordinates, its pixels as it is
// turned, and its scale.
struct SpanMonitor {
    int x = 0;
    int y = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double scale = 1;
    friend bool operator==(const SpanMonitor&, const SpanMonitor&) = default;
};

// The spanned picture mutter draws over `monitors` (meta-background.c), made so that the
// monitor `panel` shows its part 1:1 at its own pixels. In a logical layout coordinates are
// a mode divided by its scale; in a physical one they are pixels. None when `panel` is no
// monitor of the list or shows alone (every other one mirrors it).
std::optional<SpanLayout> spanOverMonitors(const std::vector<SpanMonitor>& monitors,
                                           std::size_t panel, bool logical, const SpanFill& fill);
// A monitor's size in the layout's coordinates.
int spanLayoutWidth(const SpanMonitor& monitor, bool logical);
int spanLayoutHeight(const SpanMonitor& monitor, bool logical);

}  // namespace quillhaven
