/*
 * Runs the render command as a child process that sees the picture only through descriptors.
 * renderIsolated and surveyIsolated open the picture as a regular file and hand it to runJob.
 * runJob spawns the command with the picture, an optional memory file and a report pipe placed at
 * the job's fixed descriptor numbers, then waits for one report line under a wall-clock deadline.
 * sandbox_report parses that line; for a render, keepOutput copies the PNG the job left in the
 * memory file. An end without a usable report becomes a PictureProblem whose format is sniffed
 * from the picture's first bytes.
 */
#include "render/isolated_render.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QMimeDatabase>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "core/log_categories.h"
#include "core/regular_file.h"
#include "core/whole_file_save.h"
#include "render/sandbox_report.h"
#include "render/sandboxed_job.h"
#include "render/wallpaper_drawing.h"

// Handed to posix_spawn, so the job inherits this process's environment.
extern char** environ;

namespace quillhaven {

namespace {

using Clock = std::chrono::steady_clock;
using Kind = PictureProblem::Kind;

// Closes on scope exit.
class Descriptor {
public:
    // Owns at most one descriptor, -1 meaning none; a move leaves -1 behind so only one owner
    // closes it, and assignment is deleted.
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// Above the job's fixed numbers, so that placing them never overwrites another.
Descriptor above(int fd) {
    // The copy is close-on-exec; the dup2 file action gives the job its own number without that
    // flag. A -1 input, or a failed fcntl, yields an empty Descriptor.
    return Descriptor(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 10));
}

// Defaults to crashed, so every bare `return {}` in runJob reads as a crash.
struct ChildEnd {
    enum class How { reported, timedOut, crashed };
    How how = How::crashed;
    std::string line;
};

// Runs the job and waits for it, at most `wallTime`. The descriptors are the job's picture
// and output (-1 for none).
ChildEnd runJob(const std::string& renderer, const std::vector<std::string>& arguments,
                int picture, int output, std::chrono::milliseconds wallTime) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return {};
    }
    Descriptor reading(pipeEnds[0]);
    // Only the raised copy of the write end is kept; the original number is closed at once, so it
    // can never sit on a number the job uses.
    Descriptor writing(above(pipeEnds[1]));
    ::close(pipeEnds[1]);
    const Descriptor pictureCopy = above(picture);
    const Descriptor outputCopy = above(output);
    // The picture and the report pipe are required; the output copy only when an output was given.
    if (!writing || !pictureCopy || (output >= 0 && !outputCopy)) {
        return {};
    }

    // argv[0] is the renderer path, then the job flag, then the caller's arguments; `pointers`
    // points into these strings, so `argv` must outlive posix_spawn.
    std::vector<std::string> argv{renderer, std::string(sandboxed_job::flag)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pictureCopy.get(), sandboxed_job::pictureDescriptor);
    if (outputCopy) {
        posix_spawn_file_actions_adddup2(&actions, outputCopy.get(),
                                         sandboxed_job::outputDescriptor);
    }
    posix_spawn_file_actions_adddup2(&actions, writing.get(), sandboxed_job::reportDescriptor);
    // The job starts with no signal blocked and SIGXCPU's own action, whatever this thread
    // had: running out of CPU time must end it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    // The set was already copied as the (empty) mask above; only now does it gain SIGXCPU and
    // SIGPIPE, which the job gets with their default actions.
    sigaddset(&signalSet, SIGXCPU);
    sigaddset(&signalSet, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, renderer.c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        qCWarning(logRender, "Render command %s not started: %s", renderer.c_str(),
                  std::strerror(spawned));
        return {};
    }
    { const Descriptor closing(std::move(writing)); }

    const Clock::time_point deadline = Clock::now() + wallTime;
    // Clamped at 0: e.g. with 30000 ms allowed and 29990 ms gone, poll waits at most 10 ms; past
    // the deadline it returns at once.
    const auto remaining = [&deadline] {
        return std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - Clock::now())
                                     .count());
    };
    std::string line;
    bool timedOut = false;
    // The report is one short line; the job closes its end by exiting.
    for (;;) {
        pollfd waiting{reading.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(remaining()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Zero ready descriptors means the deadline passed; any poll error other than EINTR ends
        // the reading without counting as a timeout.
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[512];
        const ssize_t count = ::read(reading.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(count));
        // The report is capped: each read adds at most 512 bytes to at most 4096, so `line` never
        // grows past 4608.
        if (line.size() > 4096) {
            break;
        }
    }
    int status = 0;
    // The job may close its end before exiting, so it is reaped by polling every 2 ms against the
    // same deadline rather than by a blocking wait.
    while (!timedOut) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            break;
        }
        if (remaining() == 0) {
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A job still running is killed and reaped with a blocking wait, so no zombie is left; any
    // partial report is dropped.
    if (timedOut) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return {ChildEnd::How::timedOut, {}};
    }
    // Out of CPU time is a hang in all but name.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        return {ChildEnd::How::timedOut, {}};
    }
    // Only the text before the first newline is the report; it counts only with a clean exit
    // status of 0.
    const std::size_t end = line.find('\n');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || end == std::string::npos) {
        return {ChildEnd::How::crashed, {}};
    }
    return {ChildEnd::How::reported, line.substr(0, end)};
}

// The picture's format as its first bytes tell, for a job that could not say.
std::string sniffedFormat(int fd) {
    char head[512];
    // pread leaves the descriptor's offset where it was; up to 512 bytes are enough for the MIME
    // database's content match. Anything not typed image/ yields an empty name.
    const ssize_t count = ::pread(fd, head, sizeof head, 0);
    if (count <= 0) {
        return {};
    }
    const QMimeType type =
        QMimeDatabase().mimeTypeForData(QByteArray(head, static_cast<int>(count)));
    if (!type.name().startsWith(QLatin1String("image/"))) {
        return {};
    }
    return pictureFormatName(type.preferredSuffix().toStdString());
}

// What a job that ended without a report means for the user.
PictureProblem unreportedEnd(ChildEnd::How how, int picture) {
    return {how == ChildEnd::How::timedOut ? Kind::timedOut : Kind::crashed,
            sniffedFormat(picture)};
}

std::string number(double value) {
    char text[64];
    // %.17g prints enough digits for the job to read back the same double, e.g. 0.1 becomes
    // "0.10000000000000001".
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Copies the job's PNG from its memory file into the generated folder, whole or not at all.
ProcessingResult keepOutput(int memory, std::int64_t bytes, const Url& outputDirectory) {
    const ProcessingFailure cannotWrite(WallpaperProcessingError::cannotWriteImage);
    struct stat status {};
    // The memory file must hold exactly the byte count the job reported, and that count must be
    // positive.
    if (::fstat(memory, &status) != 0 || status.st_size != bytes || bytes <= 0) {
        return cannotWrite;
    }
    if (std::optional<ProcessingFailure> failure = prepareGeneratedFolder(outputDirectory.path())) {
        return *failure;
    }
    QFile source;
    QByteArray png;
    // DontCloseHandle leaves closing to the Descriptor; the seek is needed because the job's
    // writes moved the file offset it shares with this descriptor to the end.
    if (!source.open(memory, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) ||
        !source.seek(0) || (png = source.read(bytes)).size() != bytes) {
        return cannotWrite;
    }
    const Url output = outputDirectory.appendingPathComponent(freshWallpaperName());
    // QSaveFile writes to a temporary file that commitWholeFile puts in place, so a failed write
    // leaves no partial wallpaper.
    QSaveFile file(QString::fromStdString(output.path()));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() ||
        !commitWholeFile(file).succeeded()) {
        return cannotWrite;
    }
    return output;
}

// The child sees the picture's content, never its name. Content that is no picture at all,
// in a file whose name says it is one (random bytes in "x.jpg", a copy cut off before its
// header), is a damaged picture of that format, as the decoder in the caller, which sees the
// name, calls it.
PictureProblem withNameOf(const Url& url, PictureProblem problem) {
    if (problem.kind != Kind::notAPicture) {
        return problem;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(url.path()),
                                                           QMimeDatabase::MatchExtension);
    if (!type.name().startsWith(QLatin1String("image/"))) {
        return problem;
    }
    return {Kind::damaged, pictureFormatName(type.preferredSuffix().toStdString())};
}

}  // namespace

ProcessingResult renderIsolated(const std::string& renderer,
                                const WallpaperProcessingRequest& request,
                                const Url& outputDirectory, std::chrono::milliseconds wallTime) {
    // A URL that is not a file URL, or a path that openRegularFile refuses, is reported as
    // unopenable.
    const Descriptor picture(request.sourceURL.isFileURL()
                                 ? openRegularFile(QString::fromStdString(request.sourceURL.path()))
                                 : -1);
    if (!picture) {
        return ProcessingFailure(WallpaperProcessingError::unsupportedImage,
                                 PictureProblem{Kind::unopenable, {}});
    }
    // The job writes its PNG into this anonymous memory file at its output descriptor number;
    // nothing reaches the disk until keepOutput.
    const Descriptor memory(::memfd_create("quillhaven-render", MFD_CLOEXEC));
    if (!memory) {
        return ProcessingFailure(WallpaperProcessingError::cannotCreateCanvas);
    }
    // The job reads these in this fixed order; the span, when present, is the only optional
    // trailing argument.
    std::vector<std::string> arguments{"render",
                                       number(request.canvasSizeInPoints.width),
                                       number(request.canvasSizeInPoints.height),
                                       number(request.backingScaleFactor),
                                       number(request.topInsetInPoints),
                                       number(request.cornerRadiusInPoints)};
    if (request.span) {
        arguments.push_back(request.span->serialized());
    }
    const ChildEnd end = runJob(renderer, arguments, picture.get(), memory.get(), wallTime);
    if (end.how != ChildEnd::How::reported) {
        return ProcessingFailure(WallpaperProcessingError::unsupportedImage,
                                 unreportedEnd(end.how, picture.get()));
    }
    std::optional<sandbox_report::Report> report = sandbox_report::parse(end.line);
    // A count answer to a render request is treated like a crash.
    if (!report || report->kind == sandbox_report::Report::Kind::count) {
        return ProcessingFailure(WallpaperProcessingError::unsupportedImage,
                                 unreportedEnd(ChildEnd::How::crashed, picture.get()));
    }
    if (report->kind == sandbox_report::Report::Kind::failure) {
        // Failures about the picture itself are reported as unsupported images, with the file name
        // allowed to call empty content damaged; other failures pass through as the job gave them.
        if (const auto& problem = report->failure->pictureProblem()) {
            return ProcessingFailure(WallpaperProcessingError::unsupportedImage,
                                     withNameOf(request.sourceURL, *problem));
        }
        return *report->failure;
    }
    return keepOutput(memory.get(), report->number, outputDirectory);
}

PictureSurvey surveyIsolated(const std::string& renderer, const Url& url,
                             std::chrono::milliseconds wallTime) {
    const Descriptor picture(url.isFileURL() ? openRegularFile(QString::fromStdString(url.path()))
                                             : -1);
    if (!picture) {
        return {std::nullopt, {Kind::unopenable, {}}};
    }
    // A survey has no output, so no memory file is made and -1 is passed.
    const ChildEnd end = runJob(renderer, {"survey"}, picture.get(), -1, wallTime);
    const std::optional<sandbox_report::Report> report =
        end.how == ChildEnd::How::reported ? sandbox_report::parse(end.line) : std::nullopt;
    if (report && report->kind == sandbox_report::Report::Kind::count) {
        // A count of 0 stays 0 only when the file name does not claim an image format.
        if (report->number == 0) {
            // No picture by its content: a damaged one where its name says it is a picture.
            const PictureProblem named = withNameOf(url, {Kind::notAPicture, {}});
            if (named.kind != Kind::notAPicture) {
                return {std::nullopt, named};
            }
        }
        return {static_cast<std::size_t>(report->number), {}};
    }
    if (report && report->failure && report->failure->pictureProblem()) {
        return {std::nullopt, withNameOf(url, *report->failure->pictureProblem())};
    }
    // Anything else, including a failure report without a picture problem, is a crash unless the
    // job ran out of time.
    return {std::nullopt, unreportedEnd(end.how == ChildEnd::How::timedOut
                                            ? ChildEnd::How::timedOut
                                            : ChildEnd::How::crashed,
                                        picture.get())};
}

}  // namespace quillhaven
