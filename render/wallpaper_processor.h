#pragma once

// The renderer's public interface. It uses plain C++ types only so that the GUI-free
// controller can include it; the Qt-based implementation stays in the .cpp files.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/result.h"
#include "core/task.h"
#include "core/url.h"
#include "render/picture_problem.h"
#include "render/span_layout.h"

namespace quillhaven {

struct CanvasSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

// Everything the renderer needs to know about one job. Sizes are in display points; the
// scale is pixels per point.
struct WallpaperProcessingRequest {
    Url sourceURL;
    CanvasSize canvasSizeInPoints;
    double backingScaleFactor = 1;
    double topInsetInPoints = 0;
    double cornerRadiusInPoints = 0;
    // Where the desktop spreads one picture over every monitor: the wallpaper is then the
    // whole spanned picture, the canvas above being the panel's part of it.
    std::optional<SpanLayout> span;
    friend bool operator==(const WallpaperProcessingRequest&,
                           const WallpaperProcessingRequest&) = default;
};

enum class WallpaperProcessingError { unsupportedImage, cannotCreateCanvas, cannotWriteImage };

// The fixed user-facing message of each error, which is also its localized description.
std::string errorDescription(WallpaperProcessingError error);

// Why a render failed: one of the renderer's own errors, or a file-system error passed
// through unchanged (the generated folder could not be created).
class ProcessingFailure {
public:
    explicit ProcessingFailure(WallpaperProcessingError error);
    // A picture that cannot be read or drawn, said in the problem's own words.
    ProcessingFailure(WallpaperProcessingError error, PictureProblem problem);
    ProcessingFailure(std::error_code fileSystemError, std::string description);

    // The renderer's own error, or none for a file-system error.
    const std::optional<WallpaperProcessingError>& processingError() const { return error_; }
    // The file-system error; empty for the renderer's own errors.
    const std::error_code& fileSystemError() const { return fileSystemError_; }
    // The text shown to the user.
    const std::string& localizedDescription() const { return description_; }
    // Why the picture could not be read, when that was the failure.
    const std::optional<PictureProblem>& pictureProblem() const { return problem_; }

private:
    std::optional<WallpaperProcessingError> error_;
    std::optional<PictureProblem> problem_;
    std::error_code fileSystemError_;
    std::string description_;
};

// The outcome of one render: the URL of the written PNG, or the failure.
using ProcessingResult = Result<Url, ProcessingFailure>;

// What a look at a picture's header tells, no pixels decoded.
struct PictureSurvey {
    // The number of images it holds (0 for a file in no picture format); none when it cannot
    // be read.
    std::optional<std::size_t> imageCount;
    // Why there is no count.
    PictureProblem problem;
};

// Renders wallpapers into the generated folder and manages that folder. Immutable after
// construction and safe to share between threads.
class WallpaperProcessor {
public:
    using Completion = std::function<void(ProcessingResult)>;

    // The app's generated folder comes from core/app_paths.h. Construction touches nothing
    // on disk. Given `isolatedRenderer`, the render command, every picture is surveyed,
    // decoded and drawn in a process of that command's, held to limits of memory and time,
    // so that a hostile or broken file costs that process and not the caller.
    explicit WallpaperProcessor(Url outputDirectory,
                                std::optional<std::string> isolatedRenderer = std::nullopt);

    const Url& outputDirectory() const { return outputDirectory_; }

    // Renders, waiting on the calling thread, and returns the written file or the failure.
    ProcessingResult processSynchronously(const WallpaperProcessingRequest& request) const;

    // Renders off the caller's thread. The work runs through `runInBackground` (a new
    // detached thread when none is given); once it ends, `deliver` is handed a task that
    // calls `completion` with the result, so the completion runs wherever `deliver` puts
    // it, typically the caller's main loop. Nothing cancels a render once started.
    void process(const WallpaperProcessingRequest& request, Completion completion,
                 TaskRunner deliver, TaskRunner runInBackground = {}) const;

    // Whether the URL lies inside the generated folder (lexically, after standardizing).
    bool isGeneratedWallpaper(const Url& url) const;

    // Removes the renderer's own files from the generated folder (regular files named like
    // its output or its temporary files) except `keeping`. Other entries, links and folders
    // stay, and a folder that is itself a link is left alone. Never fails: a missing folder
    // or a file that cannot be removed is skipped, with a warning in the log.
    void removeOldGeneratedWallpapers(const std::optional<Url>& keeping) const;
    // The same, keeping every one of `keeping` (a light and a dark picture, say).
    void removeOldGeneratedWallpapers(const std::vector<Url>& keeping) const;

    // The number of images the file holds, without decoding pixels: 0 for a file in no
    // picture format (an XML slideshow, say), none when it cannot be opened or is a picture
    // that cannot be read. A still picture holds exactly one.
    std::optional<std::size_t> imageCount(const Url& url) const {
        return surveyPicture(url).imageCount;
    }
    // The same, with the reason when there is no count.
    PictureSurvey surveyPicture(const Url& url) const;

private:
    Url outputDirectory_;
    std::optional<std::string> isolatedRenderer_;
};

}  // namespace quillhaven
