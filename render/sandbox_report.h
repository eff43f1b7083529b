#pragma once

// The one line a sandboxed render job reports back: a written PNG's size, a picture's
// image count, or a failure with its picture problem.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "render/picture_problem.h"
#include "render/wallpaper_processor.h"

namespace quillhaven::sandbox_report {

std::string written(std::int64_t bytes);
std::string count(std::int64_t images);
std::string problem(WallpaperProcessingError error, const PictureProblem& problem);
std::string failure(const ProcessingFailure& failure);

struct Report {
    enum class Kind { written, count, failure };
    Kind kind = Kind::failure;
    std::int64_t number = 0;  // the bytes written or the images counted
    std::optional<ProcessingFailure> failure;
};

// None for anything but a well-formed line.
std::optional<Report> parse(std::string_view line);

}  // namespace quillhaven::sandbox_report
