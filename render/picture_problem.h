#pragma once

// Why a picture could not be read, in terms the user can act on: which format, and whether
// a decoder is missing, the file is damaged, or a limit was reached. A still picture is never
// told it is not one.

#include <optional>
#include <string>
#include <string_view>

namespace quillhaven {

struct PictureProblem {
    enum class Kind {
        unopenable,   // missing, not a regular file, or not readable
        notAPicture,  // in no picture format at all
        animated,     // several frames or pages
        noDecoder,    // a picture format nothing on this system reads
        damaged,      // cut short, corrupt, or not what its header says
        tooLarge,     // past the size or memory the renderer allows
        timedOut,     // the decoder ran past its time
        crashed,      // the decoder's process died
    };
    Kind kind = Kind::damaged;
    // The format's usual name ("JPEG XL", "HEIF"), or empty when unknown.
    std::string format;

    // The sentence shown to the user, in their language.
    std::string description() const;

    // A one-line form for passing between processes, and back; none for a malformed line.
    std::string serialized() const;
    static std::optional<PictureProblem> parse(std::string_view line);

    friend bool operator==(const PictureProblem&, const PictureProblem&) = default;
};

// The usual name of a format from its Qt reader name or file suffix ("jpeg" -> "JPEG").
std::string pictureFormatName(std::string_view readerFormat);

}  // namespace quillhaven
