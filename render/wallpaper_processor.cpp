#include "render/wallpaper_processor.h"

#include <malloc.h>

#include <QSaveFile>
#include <QUuid>

#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "core/translation.h"
#include "core/whole_file_save.h"
#include "render/canvas_geometry.h"
#include "render/canvas_painter.h"
#include "render/canvas_stream.h"
#include "render/span_composer.h"
#include "render/image_decoder.h"
#include "render/png_writer.h"
#include "render/isolated_render.h"
#include "render/render_messages.h"
#include "render/wallpaper_drawing.h"

namespace quillhaven {

namespace {

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

// Writes through a temporary file that is renamed into place only when complete, so a
// failed write leaves nothing behind under the final name or any other. Nothing on disk is
// touched before the picture has been found readable.
ProcessingResult render(const WallpaperProcessingRequest& request, const Url& outputDirectory) {
    const Url output = outputDirectory.appendingPathComponent(freshWallpaperName());
    std::optional<QSaveFile> file;
    std::optional<ProcessingFailure> folderFailure;
    const auto open = [&]() -> QIODevice* {
        folderFailure = prepareGeneratedFolder(outputDirectory.path());
        if (folderFailure) {
            return nullptr;
        }
        file.emplace(toQString(output.path()));
        return file->open(QIODevice::WriteOnly) ? &*file : nullptr;
    };
    std::optional<ProcessingFailure> failure = writeWallpaper(request, open);
    if (!failure && !commitWholeFile(*file).succeeded()) {
        failure = ProcessingFailure(WallpaperProcessingError::cannotWriteImage);
    }
    // A folder that could not be made says more than the failed write it caused.
    if (failure && folderFailure && !failure->pictureProblem()) {
        failure = folderFailure;
    }
    if (failure) {
        if (file) {
            file->cancelWriting();
        }
        return *failure;
    }
    return output;
}

// Decodes the picture and draws the wallpaper; given `rows`, a decoder may hand its rows
// there instead, and the image is then null.
Result<QImage, ProcessingFailure> drawThrough(const WallpaperProcessingRequest& request,
                                              PictureRows* rows) {
    using Error = WallpaperProcessingError;
    const std::optional<CanvasGeometry> geometry = CanvasGeometry::fromRequest(request);
    if (!request.sourceURL.isFileURL()) {
        return ProcessingFailure(Error::unsupportedImage);
    }
    std::optional<QSize> coverSize;
    // The canvas and one working copy of it, both 32-bit, count against the memory budget.
    std::int64_t canvasBytes = 0;
    if (geometry) {
        coverSize = QSize(static_cast<int>(geometry->width), static_cast<int>(geometry->height));
        canvasBytes = geometry->width * geometry->height * 4 * 2;
    }
    ImageDecoder::Decoded decoded = ImageDecoder::decodeWithin(
        toQString(request.sourceURL.path()), coverSize, canvasBytes, geometry ? rows : nullptr);
    if (decoded.streamed) {
        return QImage();
    }
    if (!decoded.image) {
        return ProcessingFailure(decoded.refusal == ImageDecoder::Refusal::overBudget
                                     ? Error::cannotCreateCanvas
                                     : Error::unsupportedImage,
                                 decoded.problem);
    }
    if (!geometry) {
        return ProcessingFailure(Error::cannotCreateCanvas);
    }
    QImage canvas = paintWallpaper(std::move(*decoded.image), *geometry);
    decoded.image.reset();
    if (canvas.isNull()) {
        return ProcessingFailure(Error::cannotCreateCanvas);
    }
    return canvas;
}

}  // namespace

Result<QImage, ProcessingFailure> drawWallpaper(const WallpaperProcessingRequest& request) {
    return drawThrough(request, nullptr);
}

std::optional<ProcessingFailure> writeWallpaper(const WallpaperProcessingRequest& request,
                                                const std::function<QIODevice*()>& openOutput) {
    if (request.span) {
        return writeSpannedWallpaper(request, openOutput);
    }
    const ProcessingFailure cannotWrite(WallpaperProcessingError::cannotWriteImage);
    const std::optional<CanvasGeometry> geometry = CanvasGeometry::fromRequest(request);
    std::optional<CanvasStream> stream;
    if (geometry) {
        stream.emplace(*geometry, openOutput);
    }
    const Result<QImage, ProcessingFailure> canvas =
        drawThrough(request, stream ? &*stream : nullptr);
    if (!canvas.succeeded()) {
        return canvas.error();
    }
    if (stream && stream->started()) {
        return stream->finish() ? std::nullopt : std::optional(cannotWrite);
    }
    QIODevice* device = openOutput();
    if (device == nullptr || !writeWallpaperPng(canvas.value(), *device)) {
        return cannotWrite;
    }
    return std::nullopt;
}

std::string freshWallpaperName() {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return "quillhaven-" + uuid.toStdString() + ".png";
}

// Creates the generated folder when missing. Something else in its place (a file, a link
// to nowhere) is named in the error, since a bare system message would not say which path.
std::optional<ProcessingFailure> prepareGeneratedFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status own = fs::symlink_status(path, error);
    if (fs::is_symlink(own) && !fs::exists(fs::status(path, error))) {
        return ProcessingFailure(std::make_error_code(std::errc::no_such_file_or_directory),
                                 path + translated(render_messages::generatedFolderLinkDangling));
    }
    if (fs::exists(own) && !fs::is_directory(fs::status(path, error))) {
        return ProcessingFailure(std::make_error_code(std::errc::not_a_directory),
                                 path + translated(render_messages::generatedFolderNotAFolder));
    }
    error.clear();
    fs::create_directories(path, error);
    if (error) {
        return ProcessingFailure(error, path + ": " + error.message());
    }
    return std::nullopt;
}

ProcessingResult WallpaperProcessor::processSynchronously(
    const WallpaperProcessingRequest& request) const {
    if (isolatedRenderer_) {
        return renderIsolated(*isolatedRenderer_, request, outputDirectory_);
    }
    try {
        return render(request, outputDirectory_);
    } catch (const std::bad_alloc&) {
        return ProcessingFailure(WallpaperProcessingError::cannotCreateCanvas);
    }
}

void WallpaperProcessor::process(const WallpaperProcessingRequest& request, Completion completion,
                                 TaskRunner deliver, TaskRunner runInBackground) const {
    // The job owns copies of everything it needs; the processor holds nothing mutable.
    Task job = [processor = *this, request, completion = std::move(completion),
                deliver = std::move(deliver)]() mutable {
        ProcessingResult result = processor.processSynchronously(request);
        // A render's buffers run to a hundred megabytes or more, and glibc keeps the freed
        // pages of a worker thread's arena for reuse. The app renders rarely and then idles
        // for hours, so they go back to the system at once.
        malloc_trim(0);
        deliver([completion = std::move(completion), result = std::move(result)]() {
            completion(result);
        });
    };
    if (runInBackground) {
        runInBackground(std::move(job));
        return;
    }
    auto shared = std::make_shared<Task>(std::move(job));
    try {
        std::thread([shared] { (*shared)(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: render here rather than never answering, since the caller
        // stays busy until its completion runs.
        (*shared)();
    }
}

PictureSurvey WallpaperProcessor::surveyPicture(const Url& url) const {
    if (!url.isFileURL()) {
        return {std::nullopt, {PictureProblem::Kind::unopenable, {}}};
    }
    if (isolatedRenderer_) {
        return surveyIsolated(*isolatedRenderer_, url);
    }
    ImageDecoder::Survey survey = ImageDecoder::survey(toQString(url.path()));
    if (!survey.count) {
        return {std::nullopt, std::move(survey.problem)};
    }
    return {static_cast<std::size_t>(*survey.count), std::move(survey.problem)};
}

}  // namespace quillhaven
