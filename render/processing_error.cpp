/*
 * Turns a processing error into the text the user sees. errorDescription gives each error's
 * translated fixed message, and each ProcessingFailure constructor stores its description once:
 * from the error, from a picture problem, or from the caller's text for a file-system error.
 */
#include "core/translation.h"
#include "render/render_messages.h"
#include "render/wallpaper_processor.h"

namespace quillhaven {

std::string errorDescription(WallpaperProcessingError error) {
    switch (error) {
        case WallpaperProcessingError::unsupportedImage:
            return translated(render_messages::unsupportedImage);
        case WallpaperProcessingError::cannotCreateCanvas:
            return translated(render_messages::cannotCreateCanvas);
        case WallpaperProcessingError::cannotWriteImage:
            return translated(render_messages::cannotWriteImage);
    }
    // A value outside the three enumerators falls past the switch and gives an empty string.
    return {};
}

ProcessingFailure::ProcessingFailure(WallpaperProcessingError error)
    : error_(error), description_(errorDescription(error)) {}

// The description is read from the stored member, not from the parameter, which has been moved
// from by then.
ProcessingFailure::ProcessingFailure(WallpaperProcessingError error, PictureProblem problem)
    : error_(error), problem_(std::move(problem)), description_(problem_->description()) {}

// Only the file-system error and the caller's text are set here; no processing error or picture
// problem is given.
ProcessingFailure::ProcessingFailure(std::error_code fileSystemError, std::string description)
    : fileSystemError_(fileSystemError), description_(std::move(description)) {}

}  // namespace quillhaven
