#pragma once

// Drawings (SVG and gzip-compressed SVGZ) held to the bounds raster pictures keep. A drawing
// is text that can name other files, so before Qt's renderer sees it: a compressed one is
// inflated only up to the size limit; every reference outside the drawing (a file, a FIFO,
// a device, a network address) is dropped unopened; and each embedded `data:` picture must
// pass the raster budgets, all of them together, or the drawing is refused.

#include <QByteArray>
#include <QImage>
#include <QIODevice>
#include <QSize>

#include <cstdint>
#include <optional>

#include "core/result.h"
#include "render/picture_problem.h"

namespace quillhaven {

struct DrawingBounds {
    std::int64_t maxTextBytes = 0;      // the drawing, after inflating
    std::int64_t maxPixels = 0;         // of the drawn picture, and of all embedded ones
    std::int64_t bombThresholdBytes = 0;
    std::int64_t bombRatio = 0;         // decoded bytes per compressed byte past the threshold
};

// The drawing's text with only what may be rendered left in it.
Result<QByteArray, PictureProblem::Kind> boundedDrawing(QIODevice& file,
                                                        const DrawingBounds& bounds);

// Draws the bounded text at the smallest size of its shape that covers `coverSize` (its own
// size when none), so it stays sharp however large the panel.
Result<QImage, PictureProblem::Kind> drawBoundedDrawing(const QByteArray& text,
                                                        std::optional<QSize> coverSize,
                                                        const DrawingBounds& bounds);

}  // namespace quillhaven
