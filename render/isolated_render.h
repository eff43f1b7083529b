#pragma once

// The caller's side of a render in a separate process, the way a sandboxed image loader
// works: the render command is handed the picture as an already-open descriptor, decodes
// and draws it under limits of memory and CPU time it sets itself, and writes the PNG into
// a memory file; this side holds it to a wall-clock limit, reads its one-line report, and
// writes the PNG into the generated folder. A decoder that crashes, hangs or balloons costs
// that process and one clear error.

#include <chrono>
#include <string>

#include "core/url.h"
#include "render/wallpaper_processor.h"

namespace quillhaven {

inline constexpr std::chrono::milliseconds isolatedRenderWallTime{30'000};
inline constexpr std::chrono::milliseconds isolatedSurveyWallTime{5'000};

// Renders `request` with `renderer` (the path of the render command) into `outputDirectory`.
ProcessingResult renderIsolated(const std::string& renderer,
                                const WallpaperProcessingRequest& request,
                                const Url& outputDirectory,
                                std::chrono::milliseconds wallTime = isolatedRenderWallTime);

// Counts the picture's images with `renderer`.
PictureSurvey surveyIsolated(const std::string& renderer, const Url& picture,
                             std::chrono::milliseconds wallTime = isolatedSurveyWallTime);

}  // namespace quillhaven
