#pragma once

// Composes the wallpaper of every monitor at once (render/span_layout.h) and writes it a
// strip at a time: the user's picture is decoded once; each other monitor's part is drawn
// from it as the desktop draws the user's options there, and the panel's processed canvas
// is laid over its own part 1:1.

#include <QImage>

#include <functional>
#include <optional>

#include "render/span_layout.h"
#include "render/wallpaper_processor.h"

class QIODevice;
class QPainter;

namespace quillhaven {

// The same failures as a single display's render.
std::optional<ProcessingFailure> writeSpannedWallpaper(
    const WallpaperProcessingRequest& request, const std::function<QIODevice*()>& openOutput);

// Paints the rows `top` .. `top + rows.height() - 1` of the other monitors' parts onto
// `rows` from the user's `picture`: at its own size where it is centred or tiled, and of its
// own proportions anywhere else.
void paintOtherMonitors(QImage& rows, int top, const SpanLayout& span, const QImage& picture);

}  // namespace quillhaven
