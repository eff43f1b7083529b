#pragma once

// Still-picture formats read through their own libraries instead of Qt's image plugins, so
// they read the same on every machine. One file per format; the file's first bytes choose
// the decoder, here and nowhere else.

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "render/reducing_decoder.h"

namespace quillhaven {

struct PictureHeader {
    QSize size;             // as shown, after the file's own orientation
    bool animated = false;  // more than one frame shown one after the other
};

struct FormatDecoder {
    // The header alone, no pixels decoded; none when the file is damaged.
    std::optional<PictureHeader> (*readHeader)(std::FILE* file);
    // The first frame upright, reduced by area averaging to `size` (at most the picture's
    // own, as shown). Pictures larger than `maxPixels` are unreadable.
    ReducedDecode (*decode)(std::FILE* file, QSize size, qint64 maxPixels);
    // Whether the picture is reduced while it is decoded, so that it never exists in memory
    // at full size.
    bool decodesReduced = false;
};

// The decoder for a file that begins with `head` (its first 32 bytes suffice), or null for
// a format Qt's readers take.
const FormatDecoder* formatDecoderFor(const QByteArray& head);

// The largest compressed picture held whole in memory: a 100-megapixel photo stays far below.
inline constexpr std::int64_t maxCompressedBytes = std::int64_t{256} << 20;

// The whole of a compressed picture, for libraries that want it in memory; none past
// `maxBytes` or on a read error.
std::optional<std::vector<std::uint8_t>> readWholeFile(std::FILE* file, std::int64_t maxBytes);

// Straight alpha to premultiplied, in place, for `width` RGBA pixels, so that averaging
// weighs each colour by its coverage.
void premultiplyRow(std::uint8_t* row, int width);

// Each format's decoder, in its own file.
extern const FormatDecoder jpegXlFormat;
extern const FormatDecoder webpFormat;
extern const FormatDecoder heifFormat;
extern const FormatDecoder avifFormat;

}  // namespace quillhaven
