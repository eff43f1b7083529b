// quillhaven-render: renders one picture into a notch wallpaper from the command line.

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>

#include "core/app_paths.h"
#include "core/user_language.h"
#include "render/canvas_geometry.h"
#include "render/sandboxed_job.h"
#include "render/wallpaper_processor.h"

namespace {

using quillhaven::CanvasGeometry;
using quillhaven::SpanMonitor;
using quillhaven::WallpaperProcessingRequest;
using quillhaven::WallpaperProcessor;

// Printed alone on stdout for --help, and with a hint on stderr for bad arguments.
constexpr std::string_view usageText =
    "Usage: quillhaven-render [--size WxH] [--scale S] [--inset POINTS] [--radius POINTS]\n"
    "                         [--beside WxH[@S]] [--output-dir DIR] PICTURE\n"
    "       quillhaven-render --help | --version\n";

constexpr std::string_view helpText =
    "Turns a still picture into a notch wallpaper: the picture covers a canvas of the\n"
    "display's pixel size inside a rounded rectangle, with a black band along the top.\n"
    "Prints the path of the written PNG.\n"
    "\n"
    "Options:\n"
    "  --size WxH         display size in points (default 1512x982)\n"
    "  --scale S          pixels per point (default 2)\n"
    "  --inset POINTS     height of the black band at the top, in points (default 32)\n"
    "  --radius POINTS    corner radius of the picture area, in points (default 16)\n"
    "  --beside WxH[@S]   a monitor of WxH pixels at scale S (default 1) to the right of\n"
    "                     the display: one picture for both, as GNOME spans it, the\n"
    "                     monitor's part the picture zoomed to fill it\n"
    "  --output-dir DIR   folder for the PNG (default: the generated folder,\n"
    "                     $XDG_DATA_HOME/Quillhaven/Generated)\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Options also take the form --option=VALUE.\n"
    "Exit status: 0 on success, 1 when the picture cannot be rendered, 2 on bad arguments.\n";

// Display sizes are in points; `beside` is in pixels with its own scale.
struct Options {
    double width = 1512;
    double height = 982;
    double scale = 2;
    double inset = 32;
    double radius = 16;
    std::optional<SpanMonitor> beside;
    std::optional<std::string> outputDirectory;
    std::optional<std::string> picture;
    bool help = false;
    bool version = false;
};

// Parses a whole decimal number; trailing text such as "12px", infinities and NaN are rejected.
std::optional<double> parseNumber(const std::string& text) {
    // strtod on an empty string consumes nothing, so the end check below would pass and read 0;
    // this check rejects it first.
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool parseSize(const std::string& text, Options& options) {
    // The text is split at the first 'x', so "1512x982" gives 1512 and 982; fractional points are
    // allowed here, unlike in --beside.
    const auto separator = text.find('x');
    if (separator == std::string::npos) {
        return false;
    }
    const auto width = parseNumber(text.substr(0, separator));
    const auto height = parseNumber(text.substr(separator + 1));
    if (!width || !height || *width <= 0 || *height <= 0) {
        return false;
    }
    options.width = *width;
    options.height = *height;
    return true;
}

// WxH[@S]: a monitor's pixels and scale.
bool parseBeside(const std::string& text, Options& options) {
    // Without '@', substr(0, npos) takes the whole text as the size, and the scale stays 1.
    const auto at = text.find('@');
    const auto separator = text.find('x');
    const std::string size = text.substr(0, at);
    const auto width = parseNumber(size.substr(0, separator));
    std::optional<double> height;
    if (separator != std::string::npos) {
        height = parseNumber(size.substr(separator + 1));
    }
    std::optional<double> scale = 1.0;
    if (at != std::string::npos) {
        scale = parseNumber(text.substr(at + 1));
    }
    if (!width || !height || !scale || *width < 1 || *height < 1 || *scale <= 0 ||
        *width > CanvasGeometry::maxSide || *height > CanvasGeometry::maxSide ||
        std::floor(*width) != *width || std::floor(*height) != *height) {
        return false;
    }
    // Position 0,0 is only a placeholder; main places the monitor beside the display.
    options.beside = SpanMonitor{0, 0, static_cast<int>(*width), static_cast<int>(*height), *scale};
    return true;
}

bool applyOption(const std::string& name, const std::string& value, Options& options) {
    if (name == "--size") {
        return parseSize(value, options);
    }
    if (name == "--beside") {
        return parseBeside(value, options);
    }
    if (name == "--output-dir") {
        options.outputDirectory = value;
        // An empty folder name fails the whole parse.
        return !value.empty();
    }
    // The three numeric options share one parse, so a malformed number fails whichever of them it
    // belongs to.
    const auto number = parseNumber(value);
    if (!number) {
        return false;
    }
    // Ranges are checked once all options are read, by the rule the desktops share.
    if (name == "--scale") {
        options.scale = *number;
    } else if (name == "--inset") {
        options.inset = *number;
    } else if (name == "--radius") {
        options.radius = *number;
    } else {
        return false;
    }
    return true;
}

bool isValueOption(const std::string& name) {
    return name == "--size" || name == "--scale" || name == "--inset" || name == "--radius" ||
           name == "--beside" || name == "--output-dir";
}

// Parses the arguments; false on anything malformed, unknown or missing.
bool parseArguments(int argc, char** argv, Options& options) {
    // After "--", every argument is a picture, so a path that starts with '-' can be given.
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A help or version flag that comes before a malformed argument still takes effect,
        // because main checks these flags before the parse result.
        if (!optionsEnded && (argument == "-h" || argument == "--help")) {
            options.help = true;
            continue;
        }
        if (!optionsEnded && argument == "--version") {
            options.version = true;
            continue;
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is longer than 0 but not than 1, so it is taken as a picture path.
        if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            const auto equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            // Unknown options fail here, before any value is consumed.
            if (!isValueOption(name)) {
                return false;
            }
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return false;
            }
            if (!applyOption(name, value, options)) {
                return false;
            }
            continue;
        }
        // A second picture fails the parse.
        if (options.picture) {
            return false;  // one picture at a time
        }
        options.picture = argument;
    }
    // Without help or version, success needs a non-empty picture path; an empty argument "" fails.
    return options.help || options.version || (options.picture && !options.picture->empty());
}

}  // namespace

int main(int argc, char** argv) {
    // The app's own renders, one picture each, under the job's limits.
    if (argc >= 2 && argv[1] == quillhaven::sandboxed_job::flag) {
        return quillhaven::sandboxed_job::run(std::vector<std::string>(argv + 2, argv + argc));
    }
    // Failures are told in the app's language, from its catalogue.
    QCoreApplication application(argc, argv);
    // Installed before any message is printed, so the range check and render errors below come out
    // translated.
    quillhaven::UserLanguage::install(application);
    Options options;
    const bool parsed = parseArguments(argc, argv, options);
    // Help beats version, and both beat a failed parse.
    if (options.help) {
        std::cout << usageText << '\n' << helpText;
        return 0;
    }
    if (options.version) {
        std::cout << "quillhaven-render " << QUILLHAVEN_VERSION << '\n';
        return 0;
    }
    if (!parsed) {
        std::cerr << usageText << "Try 'quillhaven-render --help' for more information.\n";
        return 2;
    }
    // Out-of-range measurements exit with 2, like other argument errors.
    if (const auto measured = quillhaven::checkDisplayMeasurements(
            options.width, options.height, options.scale, options.inset, options.radius);
        !measured.succeeded()) {
        std::cerr << "quillhaven-render: " << measured.errorDescription() << '\n' << usageText;
        return 2;
    }

    // The app's own generated folder unless another is named.
    const std::string outputDirectory = options.outputDirectory.value_or(
        quillhaven::app_paths::generatedFolder(quillhaven::Environment::process()));
    // Created const and used for one synchronous request.
    const WallpaperProcessor processor(quillhaven::Url::directoryURLWithPath(outputDirectory));

    WallpaperProcessingRequest request;
    request.sourceURL = quillhaven::Url::fileURLWithPath(*options.picture);
    request.canvasSizeInPoints = {options.width, options.height};
    request.backingScaleFactor = options.scale;
    request.topInsetInPoints = options.inset;
    request.cornerRadiusInPoints = options.radius;
    // The block runs only when --beside was given; the initializer copies the monitor so its x can
    // be set.
    if (SpanMonitor beside = options.beside.value_or(SpanMonitor{}); options.beside) {
        // The display at its scale, the monitor to its right, in a logical layout.
        const SpanMonitor display{0, 0, static_cast<int>(std::lround(options.width * options.scale)),
                                  static_cast<int>(std::lround(options.height * options.scale)),
                                  options.scale};
        // The monitor's x is the display's layout width, which puts it directly to the display's
        // right.
        beside.x = quillhaven::spanLayoutWidth(display, true);
        request.span = quillhaven::spanOverMonitors({display, beside}, 0, true, {});
    }

    quillhaven::sandboxed_job::keepLargeBuffersMapped();
    const quillhaven::ProcessingResult result = processor.processSynchronously(request);
    if (!result.succeeded()) {
        // The renderer's message says what went wrong; the path says with which file.
        std::cerr << "quillhaven-render: " << *options.picture << ": "
                  << result.error().localizedDescription() << '\n';
        // Exit 1 separates a render failure from the argument errors, which exit 2.
        return 1;
    }
    // On success the path is the only output on stdout.
    std::cout << result.value().path() << '\n';
    return 0;
}
