#include "render/sandboxed_job.h"

#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <optional>

#include "render/image_decoder.h"
#include "render/png_writer.h"
#include "render/sandbox_report.h"
#include "render/wallpaper_drawing.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLHAVEN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLHAVEN_SANITIZED 1
#endif
#endif

namespace quillhaven::sandboxed_job {

namespace {

constexpr rlim_t gibibyte = rlim_t{1} << 30;

void limit(int resource, rlim_t value, rlim_t hard = 0) {
    const rlimit bound{value, std::max(value, hard)};
    ::setrlimit(resource, &bound);
}

// Set before the picture is touched; a decoder that runs away meets them and takes only
// this process down. The address-space bound leaves the renderer's pixel budget room for
// the libraries and their threads.
void limitSelf(bool rendering) {
    limit(RLIMIT_CORE, 0);
    // SIGXCPU at the soft limit; SIGKILL a second later should it be ignored.
    const rlim_t cpuSeconds = rendering ? 60 : 10;
    limit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1);
    limit(RLIMIT_FSIZE, gibibyte);
#ifndef QUILLHAVEN_SANITIZED
    // Sanitizers reserve terabytes of shadow memory up front and cannot run under it.
    limit(RLIMIT_AS, rendering ? 3 * gibibyte : gibibyte);
#endif
    // Each thread's malloc arena reserves address space of its own.
    mallopt(M_ARENA_MAX, 2);
    keepLargeBuffersMapped();
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // Gone with the caller, never left decoding for nobody.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::getppid() == 1) {
        std::_Exit(1);
    }
    // Nothing else the caller had open is this process's business.
    ::close_range(reportDescriptor + 1, ~0U, 0);
    if (::chdir("/") != 0) {
        std::_Exit(1);
    }
}

void report(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(reportDescriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

QString picturePath() {
    return QStringLiteral("/proc/self/fd/%1").arg(pictureDescriptor);
}

std::optional<double> number(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return value;
}

int survey() {
    const ImageDecoder::Survey survey = ImageDecoder::survey(picturePath());
    report(survey.count ? sandbox_report::count(*survey.count)
                        : sandbox_report::problem(WallpaperProcessingError::unsupportedImage,
                                                  survey.problem));
    return 0;
}

int render(const std::vector<std::string>& arguments) {
    std::optional<double> values[5];
    const bool spanned = arguments.size() == 7;
    for (std::size_t i = 0; i < 5; ++i) {
        values[i] = arguments.size() == 6 || spanned ? number(arguments[i + 1]) : std::nullopt;
        if (!values[i]) {
            return 2;
        }
    }
    std::optional<SpanLayout> span;
    if (spanned && !(span = SpanLayout::parse(arguments[6]))) {
        return 2;
    }
    WallpaperProcessingRequest request;
    request.sourceURL = Url::fileURLWithPath(picturePath().toStdString());
    request.canvasSizeInPoints = {*values[0], *values[1]};
    request.backingScaleFactor = *values[2];
    request.topInsetInPoints = *values[3];
    request.cornerRadiusInPoints = *values[4];
    request.span = std::move(span);
    QFile output;
    const auto open = [&]() -> QIODevice* {
        return output.open(outputDescriptor, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)
                   ? &output
                   : nullptr;
    };
    std::optional<ProcessingFailure> failure = writeWallpaper(request, open);
    if (!failure && !output.flush()) {
        failure = ProcessingFailure(WallpaperProcessingError::cannotWriteImage);
    }
    if (failure) {
        report(sandbox_report::failure(*failure));
        return 0;
    }
    report(sandbox_report::written(output.pos()));
    return 0;
}

}  // namespace

void keepLargeBuffersMapped() {
    // Frames and whole files; smaller buffers that come and go by the hundred (a TIFF's
    // strips, the PNG writer's) stay in the heap, where reusing them costs no page faults.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

int run(const std::vector<std::string>& arguments) {
    const bool rendering = !arguments.empty() && arguments.front() == "render";
    if (!rendering && (arguments.size() != 1 || arguments.front() != "survey")) {
        return 2;
    }
    limitSelf(rendering);
    try {
        return rendering ? render(arguments) : survey();
    } catch (const std::bad_alloc&) {
        // The address-space bound was met outside the decoders' own budget checks.
        report(sandbox_report::problem(WallpaperProcessingError::cannotCreateCanvas,
                                       {PictureProblem::Kind::tooLarge, {}}));
        return 0;
    }
}

}  // namespace quillhaven::sandboxed_job
