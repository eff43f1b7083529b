/*
 * Gives each problem kind a token for passing between processes and a message to show, and turns
 * reader format names into their usual ones. serialized writes the token and format on one line
 * and parse reads them back; description translates the message and puts the format name into it.
 */
#include "render/picture_problem.h"

#include <QString>

#include <array>
#include <cctype>
#include <utility>

#include "core/translation.h"
#include "render/render_messages.h"

namespace quillhaven {

namespace {

using Kind = PictureProblem::Kind;

struct KindText {
    Kind kind;
    std::string_view token;  // its name between processes
    const char* message;
};

constexpr std::array<KindText, 8> kinds{{
    {Kind::unopenable, "unopenable", render_messages::pictureUnopenable},
    {Kind::notAPicture, "not-a-picture", render_messages::pictureNotAPicture},
    {Kind::animated, "animated", render_messages::pictureAnimated},
    {Kind::noDecoder, "no-decoder", render_messages::pictureNoDecoder},
    {Kind::damaged, "damaged", render_messages::pictureDamaged},
    {Kind::tooLarge, "too-large", render_messages::pictureTooLarge},
    {Kind::timedOut, "timed-out", render_messages::pictureTimedOut},
    {Kind::crashed, "crashed", render_messages::pictureCrashed},
}};

// A kind not in the table falls back to kinds[4], the damaged entry, the same as PictureProblem's
// default kind.
const KindText& textOf(Kind kind) {
    for (const KindText& text : kinds) {
        if (text.kind == kind) {
            return text;
        }
    }
    return kinds[4];
}

}  // namespace

std::string PictureProblem::description() const {
    // With no format known, the translated unknown-format name fills the message instead.
    const QString name = format.empty() ? QString::fromStdString(
                                              translated(render_messages::unknownFormat))
                                        : QString::fromStdString(format);
    const QString text = QString::fromStdString(translated(textOf(kind).message));
    // Only messages with a %1 take the name; the others are shown as they are.
    return (text.contains(QLatin1String("%1")) ? text.arg(name) : text).toStdString();
}

std::string PictureProblem::serialized() const {
    std::string line(textOf(kind).token);
    if (!format.empty()) {
        // With no format the line is the bare token, which parse accepts because the token then
        // ends the line.
        line += ' ';
    }
    for (const char c : format) {
        // Names are short and printable; anything else would break the line.
        if (std::isprint(static_cast<unsigned char>(c)) || (c & 0x80) != 0) {
            line += c;
        }
    }
    return line.size() > 80 ? line.substr(0, 80) : line;
}

std::optional<PictureProblem> PictureProblem::parse(std::string_view line) {
    for (const KindText& text : kinds) {
        // The token must end the line or be followed by a space, so a token never matches a longer
        // word that starts with it.
        if (line.starts_with(text.token) &&
            (line.size() == text.token.size() || line[text.token.size()] == ' ')) {
            // Clamped for a bare token: "too-large HEIF" drops 10 characters and leaves "HEIF",
            // while "too-large" drops 9 and leaves an empty format.
            line.remove_prefix(std::min(line.size(), text.token.size() + 1));
            return PictureProblem{text.kind, std::string(line)};
        }
    }
    return std::nullopt;
}

std::string pictureFormatName(std::string_view readerFormat) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> names{{
        {"jpeg", "JPEG"}, {"jpg", "JPEG"}, {"jxl", "JPEG XL"}, {"png", "PNG"},
        {"webp", "WebP"}, {"heic", "HEIF"}, {"heif", "HEIF"}, {"avif", "AVIF"},
        {"svg", "SVG"}, {"svgz", "SVG"}, {"tif", "TIFF"}, {"tiff", "TIFF"},
    }};
    // Lowercased so "JPG" and "jpg" both match the table.
    std::string lower;
    for (const char c : readerFormat) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& [reader, name] : names) {
        if (lower == reader) {
            return std::string(name);
        }
    }
    // Names not in the table are uppercased: "bmp" becomes "BMP".
    std::string upper;
    for (const char c : lower) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

}  // namespace quillhaven
