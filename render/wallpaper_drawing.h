#pragma once

// The two halves of a render: drawing the wallpaper from the picture (nothing on disk is
// touched), and handing the drawing to the generated folder. A render in a separate process
// draws there and writes into a file the caller opened.

#include <QIODevice>
#include <QImage>

#include <functional>
#include <optional>
#include <string>

#include "core/result.h"
#include "render/wallpaper_processor.h"

namespace quillhaven {

// Decodes the request's picture and draws the wallpaper.
Result<QImage, ProcessingFailure> drawWallpaper(const WallpaperProcessingRequest& request);

// The same, written as a PNG to the device `openOutput` gives, which is asked for only
// once the picture has been found readable; none from it is a failed write. A decoder that
// reduces while it reads hands its rows on as they come, so that neither the picture nor
// the canvas is held whole. After a failure the device may hold part of a file.
std::optional<ProcessingFailure> writeWallpaper(const WallpaperProcessingRequest& request,
                                                const std::function<QIODevice*()>& openOutput);

// Creates the generated folder when missing; a failure names the path.
std::optional<ProcessingFailure> prepareGeneratedFolder(const std::string& path);

// "quillhaven-" + an upper-case random UUID + ".png": a new name for every render, so no
// existing file is ever overwritten.
std::string freshWallpaperName();

}  // namespace quillhaven
