#pragma once

#include <QImage>
#include <QPoint>

#include <optional>

#include "render/canvas_geometry.h"

namespace quillhaven {

// Draws the wallpaper: the picture scaled to cover the whole canvas, shown only inside the
// rounded picture area, everything else (the band, the corners) black, and a one-pixel
// anti-aliased black outline just inside the picture area's edge. The result is opaque,
// in the picture's own colour space (sRGB for a picture without one), Format_RGB32 (the PNG
// writer reorders its bytes while filtering). A null image means the canvas could not be
// created.
QImage paintWallpaper(QImage picture, const CanvasGeometry& geometry);

// Where a picture of `size` that covers a `width` x `height` canvas without any scaling
// (one side equal, the other at least as long) is cropped, centred; none when it needs
// scaling.
std::optional<QPoint> unscaledCoverOffset(QSize size, int width, int height);

// Paints the frame over the wallpaper's rows `top` .. `top + rows.height() - 1`, which
// `rows` holds (Format_RGB32): the band, the corners outside the rounded picture area and
// the area's outline, all black.
void paintFrame(QImage& rows, const CanvasGeometry& geometry, int top);

}  // namespace quillhaven
