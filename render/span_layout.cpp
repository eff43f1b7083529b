/*
 * Builds the spanned-wallpaper geometry from a list of monitors and passes it between processes as
 * one line of space-separated numbers. spanOverMonitors measures the layout's bounding box and
 * sizes the picture at the panel's scale, so the panel's part is 1:1. It records each other
 * monitor's part as a fractional rectangle of that picture, together with its frame and its place
 * in the layout. serialized writes eleven head numbers and then ten per region. parse reads them
 * back in exactly that order and refuses any line whose count, range or word total does not match.
 */
#include "render/span_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace quillhaven {

namespace {

// Far beyond any desktop's layout, and a bound on how many monitors a line may name.
constexpr double largestCoordinate = 1 << 20;
// parse refuses a larger count before it reads any region.
constexpr std::size_t mostRegions = 64;

// Splits on single spaces and drops empty words, so "3  4 " gives {"3", "4"}. When no space
// remains, find's npos is clamped to the line's size and at moves one past the end, which ends the
// loop.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) {
            out.push_back(line.substr(at, end - at));
        }
        at = end + 1;
    }
    return out;
}

// A word is accepted only if from_chars consumes all of it and the result is finite and within
// ±largest, so "12px", "inf" and, by default, anything above 1048576 in magnitude give none.
std::optional<double> number(std::string_view word, double largest = largestCoordinate) {
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value) ||
        std::fabs(value) > largest) {
        return std::nullopt;
    }
    return value;
}

// A non-negative number with no fraction, so "3" and "3.0" both give 3 while "-1" and "2.5" give
// none. The colours pass 0xffffff as their own bound.
std::optional<std::int64_t> whole(std::string_view word, double largest = largestCoordinate) {
    const std::optional<double> value = number(word, largest);
    if (!value || *value < 0 || std::floor(*value) != *value) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*value);
}

}  // namespace

std::string SpanLayout::serialized() const {
    std::ostringstream out;
    // Seventeen significant digits read back to the same double, so a layout sent through
    // serialized and parse compares equal to itself.
    out.precision(17);
    out << width << ' ' << height << ' ' << panelX << ' ' << panelY << ' ' << layoutWidth << ' '
        << layoutHeight << ' ' << static_cast<int>(fill.style) << ' ' << fill.primary << ' '
        << fill.secondary << ' ' << static_cast<int>(fill.shading) << ' ' << others.size();
    for (const SpanRegion& r : others) {
        for (const double value : {r.x, r.y, r.width, r.height, r.frameWidth, r.frameHeight,
                                   r.layoutX, r.layoutY, r.layoutWidth, r.layoutHeight}) {
            out << ' ' << value;
        }
    }
    return out.str();
}

std::optional<SpanLayout> SpanLayout::parse(std::string_view line) {
    const std::vector<std::string_view> parts = words(line);
    // A layout with two other monitors is 11 + 2 × 10 = 31 words; 30 or 32 words are refused.
    constexpr std::size_t head = 11;
    constexpr std::size_t perRegion = 10;
    if (parts.size() < head) {
        return std::nullopt;
    }
    SpanLayout span;
    const auto w = whole(parts[0]), h = whole(parts[1]), px = whole(parts[2]), py = whole(parts[3]),
               style = whole(parts[6]), primary = whole(parts[7], 0xffffff),
               secondary = whole(parts[8], 0xffffff), shading = whole(parts[9]),
               count = whole(parts[10]);
    const auto lw = number(parts[4]), lh = number(parts[5]);
    // Style and shading are checked against their last enumerator before the casts below. The
    // exact word total is compared only after count is known to be at most mostRegions.
    if (!w || !h || !px || !py || !lw || !lh || !style || !primary || !secondary || !shading ||
        !count || *style > static_cast<int>(PictureStyle::spanned) ||
        *shading > static_cast<int>(Shading::vertical) ||
        static_cast<std::size_t>(*count) > mostRegions ||
        parts.size() != head + perRegion * static_cast<std::size_t>(*count)) {
        return std::nullopt;
    }
    span.width = *w;
    span.height = *h;
    span.panelX = *px;
    span.panelY = *py;
    span.layoutWidth = *lw;
    span.layoutHeight = *lh;
    span.fill = SpanFill{static_cast<PictureStyle>(*style), static_cast<std::uint32_t>(*primary),
                         static_cast<std::uint32_t>(*secondary), static_cast<Shading>(*shading)};
    for (std::size_t i = 0; i < static_cast<std::size_t>(*count); ++i) {
        double values[perRegion];
        for (std::size_t k = 0; k < perRegion; ++k) {
            // Unlike the head's sizes and panel place, region numbers may be negative or
            // fractional, within the coordinate bound.
            const std::optional<double> value = number(parts[head + i * perRegion + k]);
            if (!value) {
                return std::nullopt;
            }
            values[k] = *value;
        }
        span.others.push_back(SpanRegion{values[0], values[1], values[2], values[3], values[4],
                                         values[5], values[6], values[7], values[8], values[9]});
    }
    return span;
}

int spanLayoutWidth(const SpanMonitor& monitor, bool logical) {
    // In a logical layout the mode is divided by the scale and rounded to nearest: 2560 pixels at
    // scale 1.25 gives 2048.
    return logical ? static_cast<int>(std::lround(monitor.pixelWidth / monitor.scale))
                   : monitor.pixelWidth;
}

int spanLayoutHeight(const SpanMonitor& monitor, bool logical) {
    return logical ? static_cast<int>(std::lround(monitor.pixelHeight / monitor.scale))
                   : monitor.pixelHeight;
}

std::optional<SpanLayout> spanOverMonitors(const std::vector<SpanMonitor>& monitors,
                                           std::size_t panelIndex, bool logical,
                                           const SpanFill& fill) {
    if (panelIndex >= monitors.size()) {
        return std::nullopt;
    }
    // The steps mutter takes: a length in the layout times a scale, truncated.
    const auto scaled = [](double length, double scale) { return std::floor(length * scale); };
    const SpanMonitor& panel = monitors[panelIndex];
    double boxWidth = 0;
    double boxHeight = 0;
    // The box starts at zero and grows to the farthest right and bottom edge of any monitor, so
    // its size is measured from the layout's origin.
    for (const SpanMonitor& monitor : monitors) {
        boxWidth = std::max<double>(boxWidth, monitor.x + spanLayoutWidth(monitor, logical));
        boxHeight = std::max<double>(boxHeight, monitor.y + spanLayoutHeight(monitor, logical));
    }
    // In a logical layout the picture is as large as the layout at the panel's scale, so that
    // the panel's part is its own pixels; a physical layout is in pixels already.
    const double panelScale = logical ? panel.scale : 1;
    SpanLayout span;
    // Example, logical: a 2560×1440 panel at scale 2 at (0,0) and a 1920×1080 monitor at scale 1
    // at (1280,0) give a 3200×1080 box, a 6400×2160 picture and the panel at (0,0).
    span.width = static_cast<std::int64_t>(scaled(boxWidth, panelScale));
    span.height = static_cast<std::int64_t>(scaled(boxHeight, panelScale));
    span.panelX = static_cast<std::int64_t>(scaled(panel.x, panelScale));
    span.panelY = static_cast<std::int64_t>(scaled(panel.y, panelScale));
    span.layoutWidth = boxWidth;
    span.layoutHeight = boxHeight;
    span.fill = fill;
    for (const SpanMonitor& monitor : monitors) {
        // A monitor mirroring the panel shows the panel's part; it has none of its own.
        if (monitor.x == panel.x && monitor.y == panel.y) {
            continue;
        }
        // mutter stretches the part [⌊x·s⌋ / ⌊W·s⌋, (⌊x·s⌋ + ⌊w·s⌋) / ⌊W·s⌋] of the picture
        // onto the monitor, and likewise downwards.
        const double s = monitor.scale;
        const double width = spanLayoutWidth(monitor, logical);
        const double height = spanLayoutHeight(monitor, logical);
        const auto pictureWidth = static_cast<double>(span.width);
        const auto pictureHeight = static_cast<double>(span.height);
        const double totalWidth = scaled(boxWidth, s);
        const double totalHeight = scaled(boxHeight, s);
        // Each edge is scaled at the monitor's own scale and set against the box at that scale. In
        // the example, s is 1 and the total is 3200, so the part starts at 6400·1280/3200 = 2560,
        // is 3840 wide and 2160 tall, and has a 1920×1080 frame.
        span.others.push_back(SpanRegion{
            pictureWidth * scaled(monitor.x, s) / totalWidth,
            pictureHeight * scaled(monitor.y, s) / totalHeight,
            pictureWidth * scaled(width, s) / totalWidth,
            pictureHeight * scaled(height, s) / totalHeight, scaled(width, s), scaled(height, s),
            static_cast<double>(monitor.x), static_cast<double>(monitor.y), width, height});
    }
    // This happens when every monitor shares the panel's origin.
    if (span.others.empty()) {
        return std::nullopt;
    }
    return span;
}

}  // namespace quillhaven
