/*
 * Reads GNOME's XML background format and answers which picture file is on a monitor at a given
 * moment. `parseBackgroundXml` walks the stream, keeping a stack of open element names. Text is
 * dispatched by the full path from the root, and the bounds from the header are enforced as it
 * goes. `pictureShown` then picks the slide from the clock and the size from the monitor's shape.
 * `pictureShownFromFile` chains both for a file on disk and resolves relative paths.
 */
#include "platform/gnome/background_xml.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <ctime>

#include "core/regular_file.h"

namespace quillhaven::gnome {

namespace {

using Stack = QStringList;

// True only when the stack is exactly this path from the root, not a suffix of it.
bool stackIs(const Stack& stack, std::initializer_list<const char*> path) {
    if (stack.size() != static_cast<qsizetype>(path.size())) {
        return false;
    }
    qsizetype index = 0;
    for (const char* name : path) {
        if (stack.at(index++) != QLatin1String(name)) {
            return false;
        }
    }
    return true;
}

// A picture's size list as GNOME keeps it: the last one written first.
void addPicture(std::vector<SizedPicture>& pictures, SizedPicture picture) {
    // Inserting at the front also makes `front()` the size just opened, which is how text inside a
    // `<size>` finds its entry.
    pictures.insert(pictures.begin(), std::move(picture));
}

bool namesAnotherXml(const std::string& path) {
    // Only ".xml" and ".XML" are matched.
    return path.size() >= 4 && (path.compare(path.size() - 4, 4, ".xml") == 0 ||
                                path.compare(path.size() - 4, 4, ".XML") == 0);
}

// GNOME's own reading of a start time: a local time whose hour is counted from 1.
double startSeconds(const std::tm& start) {
    std::tm local = start;
    // `tm_isdst = 0` has `mktime` read the fields as standard time.
    local.tm_isdst = 0;
    return static_cast<double>(std::mktime(&local));
}

// GNOME weighs shapes against a starting distance of 10000, so a size of a more extreme
// shape is never chosen, and a background made only of such sizes shows nothing. Sizes
// beyond any real picture are refused when read, so every background that reads has a
// choice for every monitor.
bool isPictureSize(int width, int height) {
    // Width and height are already known to be positive, so the division is defined. A 200×1 size
    // has shape 200 and is refused.
    const double shape = width / static_cast<double>(height);
    return width <= maxXmlSizeSide && height <= maxXmlSizeSide && shape <= maxXmlSizeShape &&
           shape >= 1.0 / maxXmlSizeShape;
}

const SizedPicture* bestSize(const std::vector<SizedPicture>& pictures, QSize monitor) {
    // Heights below 1 are treated as 1, so the shape is always finite.
    const double shape = monitor.width() / static_cast<double>(std::max(1, monitor.height()));
    const SizedPicture* best = nullptr;
    double distance = 10000.0;
    // Pass 0 considers only sizes covering the monitor. Pass 1 runs only when pass 0 found none.
    // Unsized pictures (-1 by -1) are skipped in pass 0 and have shape 1 in pass 1.
    for (int pass = 0; pass < 2 && !best; ++pass) {
        for (const SizedPicture& picture : pictures) {
            if (pass == 0 &&
                (picture.width < monitor.width() || picture.height < monitor.height())) {
                continue;
            }
            const double d = std::fabs(shape - picture.width / static_cast<double>(picture.height));
            if (d < distance) {
                distance = d;
                best = &picture;
            } else if (d == distance && best &&
                       std::abs(picture.width - monitor.width()) <
                           std::abs(best->width - monitor.width())) {
                // For a 1920×1080 monitor, 1920×1080 and 3840×2160 both have distance 0; 1920×1080
                // wins because its width is nearer.
                best = &picture;
            }
        }
    }
    return best;
}

}  // namespace

Result<BackgroundXml> parseBackgroundXml(const QByteArray& text) {
    using Failure = Result<BackgroundXml>;
    // The size is checked before parsing, so oversized text is never tokenised.
    if (text.size() > maxXmlFileBytes) {
        return Failure::failure("the file is larger than 1 MiB");
    }
    QXmlStreamReader reader(text);
    BackgroundXml background;
    Stack stack;
    std::tm start{};
    bool hasStart = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                return Failure::failure("a document type or entity is not allowed");
            case QXmlStreamReader::StartElement: {
                const QString name = reader.name().toString();
                // The check comes before pushing, so a seventh nested element is refused.
                if (stack.size() >= maxXmlDepth) {
                    return Failure::failure("elements nest too deep");
                }
                if (stack.isEmpty() && name != QLatin1String("background")) {
                    return Failure::failure("the document is not a background");
                }
                if (!stack.isEmpty() && name == QLatin1String("background")) {
                    return Failure::failure("a background inside a background");
                }
                // Only a `static` or `transition` directly under the root starts a slide; every
                // later path test relies on `slides.back()` being that slide.
                if (stackIs(stack, {"background"}) &&
                    (name == QLatin1String("static") || name == QLatin1String("transition"))) {
                    if (background.slides.size() >= maxXmlSlides) {
                        return Failure::failure("more than 1000 slides");
                    }
                    background.slides.emplace_back();
                }
                if (name == QLatin1String("starttime")) {
                    hasStart = true;
                }
                if (name == QLatin1String("size") && !background.slides.empty()) {
                    Slide& slide = background.slides.back();
                    // A size inside `<to>` goes to the fading-in list; every other size goes to
                    // `from`.
                    auto& pictures = stack.endsWith(QStringLiteral("to")) ? slide.to : slide.from;
                    if (pictures.size() >= maxXmlSizes) {
                        return Failure::failure("more than 64 sizes of one picture");
                    }
                    const auto attributes = reader.attributes();
                    const int width = attributes.value(QLatin1String("width")).toInt();
                    const int height = attributes.value(QLatin1String("height")).toInt();
                    if (width <= 0 || height <= 0) {
                        return Failure::failure("a size without a width and a height");
                    }
                    if (!isPictureSize(width, height)) {
                        return Failure::failure("a size no picture has");
                    }
                    addPicture(pictures, SizedPicture{width, height, {}});
                }
                stack.append(name);
                break;
            }
            case QXmlStreamReader::EndElement:
                // Malformed nesting sets an error, which ends the loop, so every pop matches an
                // earlier push.
                stack.removeLast();
                break;
            case QXmlStreamReader::Characters: {
                const QString value = reader.text().toString().trimmed();
                if (value.isEmpty()) {
                    break;
                }
                // `toInt` gives 0 for text that is not a number.
                const int number = value.toInt();
                // Start-time fields are handled before the empty-slides check, so a `<starttime>`
                // ahead of the first slide still counts.
                if (stackIs(stack, {"background", "starttime", "year"})) {
                    start.tm_year = number - 1900;
                } else if (stackIs(stack, {"background", "starttime", "month"})) {
                    start.tm_mon = number - 1;
                } else if (stackIs(stack, {"background", "starttime", "day"})) {
                    start.tm_mday = number;
                } else if (stackIs(stack, {"background", "starttime", "hour"})) {
                    start.tm_hour = number - 1;
                } else if (stackIs(stack, {"background", "starttime", "minute"})) {
                    start.tm_min = number;
                } else if (stackIs(stack, {"background", "starttime", "second"})) {
                    start.tm_sec = number;
                } else if (background.slides.empty()) {
                    break;
                } else if (stackIs(stack, {"background", "static", "duration"}) ||
                           stackIs(stack, {"background", "transition", "duration"})) {
                    background.slides.back().duration = value.toDouble();
                } else if (stackIs(stack, {"background", "static", "file"}) ||
                           stackIs(stack, {"background", "transition", "from"})) {
                    // Text directly in `file`, `from` or `to` is an unsized picture.
                    addPicture(background.slides.back().from, {-1, -1, value.toStdString()});
                } else if (stackIs(stack, {"background", "transition", "to"})) {
                    addPicture(background.slides.back().to, {-1, -1, value.toStdString()});
                } else if (stackIs(stack, {"background", "static", "file", "size"}) ||
                           stackIs(stack, {"background", "transition", "from", "size"})) {
                    // Text inside `size` fills the path of the size entry pushed to the front when
                    // that element opened.
                    background.slides.back().from.front().path = value.toStdString();
                } else if (stackIs(stack, {"background", "transition", "to", "size"})) {
                    background.slides.back().to.front().path = value.toStdString();
                }
                break;
            }
            default:
                break;
        }
    }
    if (reader.hasError()) {
        return Failure::failure("malformed XML: " + reader.errorString().toStdString());
    }
    double total = 0;
    for (const Slide& slide : background.slides) {
        // `!(duration > 0)` also rejects NaN.
        if (slide.from.empty() || !(slide.duration > 0) || !std::isfinite(slide.duration)) {
            return Failure::failure("a slide without a picture or a duration");
        }
        for (const auto* pictures : {&slide.from, &slide.to}) {
            for (const SizedPicture& picture : *pictures) {
                // A `<size>` element with no text leaves an empty path and is refused here.
                if (picture.path.empty()) {
                    return Failure::failure("a size without a picture");
                }
                if (namesAnotherXml(picture.path)) {
                    return Failure::failure("a slide names another XML background");
                }
            }
        }
        total += slide.duration;
    }
    // Each duration is finite, but the sum can still overflow; for example, 1e308 twice gives
    // infinity.
    if (background.slides.empty() || !std::isfinite(total)) {
        return Failure::failure("no slide");
    }
    if (hasStart) {
        background.startTime = startSeconds(start);
    }
    return background;
}

std::string pictureShown(const BackgroundXml& background, QSize monitor,
                         std::chrono::system_clock::time_point now) {
    double total = 0;
    for (const Slide& slide : background.slides) {
        total += slide.duration;
    }
    // The function relies on what the parser ensures: at least one slide, and positive, finite
    // durations. Without a start time, slides are counted from the epoch.
    const double seconds =
        std::chrono::duration<double>(now.time_since_epoch()).count() - background.startTime.value_or(0);
    // `fmod` keeps the sign of `seconds`, so a moment before the start is wrapped back into [0,
    // total).
    double delta = std::fmod(seconds, total);
    if (delta < 0) {
        delta += total;
    }
    double elapsed = 0;
    // The last slide is the fallback in case rounding leaves `delta` not below the cumulative sum.
    const Slide* showing = &background.slides.back();
    double progress = 0;
    for (const Slide& slide : background.slides) {
        if (elapsed + slide.duration > delta) {
            showing = &slide;
            // With slides of 1795 and 5 seconds, delta 1797 lands in the second slide at progress
            // 0.4, so its `from` picture shows.
            progress = (delta - elapsed) / slide.duration;
            break;
        }
        elapsed += slide.duration;
    }
    const bool fadedIn = !showing->to.empty() && progress >= 0.5;
    const SizedPicture* best = bestSize(fadedIn ? showing->to : showing->from, monitor);
    // Empty when the chosen list has no size within distance 10000.
    return best ? best->path : std::string();
}

Result<std::string> pictureShownFromFile(const std::string& path, QSize monitor,
                                         std::chrono::system_clock::time_point now) {
    const int fd = openRegularFile(QString::fromStdString(path));
    QFile file;
    // A negative descriptor means the file was not opened. `AutoCloseHandle` makes the QFile close
    // the descriptor.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        return Result<std::string>::failure("the file cannot be read");
    }
    // Reading one byte past the limit lets the parser see an oversized file and refuse it.
    const QByteArray text = file.read(maxXmlFileBytes + 1);
    Result<BackgroundXml> background = parseBackgroundXml(text);
    if (!background.succeeded()) {
        return Result<std::string>::failure(background.error());
    }
    std::string picture = pictureShown(background.value(), monitor, now);
    // GNOME reads a relative picture path from the XML's own folder, wherever the reader runs.
    if (!picture.empty() && picture.front() != '/') {
        // `lexically_normal` collapses "..": "/a/b/show.xml" with "../c.jpg" gives "/a/c.jpg".
        picture = std::filesystem::path(path).parent_path().append(picture).lexically_normal();
    }
    return picture;
}

}  // namespace quillhaven::gnome
