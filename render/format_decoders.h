#pragma once

// Still-picture formats read through their own libraries instead of Qt's image plugins, so
// they read the same on every machine. One file per format; the file's first bytes choose
// the decoder, here and nowhere else.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "render/picture_rows.h"
#include "render/reducing_decoder.h"

namespace quillhaven {

struct PictureHeader {
    QSize size;             // as shown, after the file's own orientation
    bool animated = false;  // more than one frame shown one after the other
};

// A compressed picture, read whole once: its header and its pixels are read from it.
using CompressedPicture = std::vector<std::uint8_t>;

struct FormatDecoder {
    // The header alone, no pixels decoded; none when the file is damaged.
    std::optional<PictureHeader> (*readHeader)(const CompressedPicture& data);
    // The first frame upright, reduced by area averaging to `size` (at most the picture's
    // own, as shown). Pictures larger than `maxPixels` are unreadable. Given `rows`, a
    // decoder may hand the reduced rows there instead (ReducedDecode::streamed).
    ReducedDecode (*decode)(const CompressedPicture& data, QSize size, qint64 maxPixels,
                            PictureRows* rows);
    // Whether the picture is reduced while it is decoded, so that it never exists in memory
    // at full size.
    bool decodesReduced = false;
    // The format's usual name, for messages.
    const char* name = "";
};

// The decoder for a file that begins with `head` (its first 32 bytes suffice), or null for
// a format Qt's readers take.
const FormatDecoder* formatDecoderFor(const QByteArray& head);

// The largest compressed picture held whole in memory: a 100-megapixel photo stays far below.
inline constexpr std::int64_t maxCompressedBytes = std::int64_t{256} << 20;

// The whole of a compressed picture, for libraries that want it in memory; none past
// `maxBytes` or on a read error.
std::optional<CompressedPicture> readWholeFile(std::FILE* file, std::int64_t maxBytes);


// How a decoder's RGBA pixels carry their alpha.
enum class RgbaAlpha { opaque, straight, premultiplied };

// Reduces an RGBA picture handed over row by row, top down, by area averaging, so that a
// decoder that produces rows or bands never holds the whole picture. Straight alpha is
// premultiplied on the way, so that each colour is weighed by its coverage.
class RgbaReducer {
public:
    // Rows of `width` pixels, `height` of them, reduced to `size` (at most as large). May
    // throw std::bad_alloc; null() when the reduced picture cannot be allocated. Given
    // `rows` that take this size in `space`, the reduced rows go there instead.
    RgbaReducer(int width, int height, QSize size, RgbaAlpha alpha,
                PictureRows* rows = nullptr, const QColorSpace& space = {});
    ~RgbaReducer();
    RgbaReducer(const RgbaReducer&) = delete;
    RgbaReducer& operator=(const RgbaReducer&) = delete;

    bool null() const { return !streamed_ && reduced_.isNull(); }
    // Whether the rows went to the given PictureRows.
    bool streamed() const { return streamed_; }
    void addRow(const std::uint8_t* rgba);
    // Format_RGB32, or Format_ARGB32_Premultiplied with alpha, without a colour space; null
    // unless every row was added, and when the rows were streamed.
    QImage finish();
    // Whether every row was added.
    bool complete() const;

private:
    bool streamed_ = false;
    QImage reduced_;
    std::unique_ptr<class AreaScaler> scaler_;
    std::vector<std::uint8_t> row_;
    RgbaAlpha alpha_;
};

// What a reduction made: the reduced picture, or its rows handed to the PictureRows given.
struct Reduction {
    bool ok = false;        // every row was reduced
    bool streamed = false;  // the rows went to the PictureRows
    QImage image;           // otherwise the picture, as RgbaReducer::finish() makes it

    static Reduction of(RgbaReducer& reducer);
    // The decoder's answer: unreadable unless every row was reduced; the picture in `space`
    // (invalid: untagged), or word that the rows were streamed.
    ReducedDecode decoded(const QColorSpace& space) &&;
};

// Reduces the `area` of a decoded RGBA picture (rows `stride` bytes apart from `pixels`) to
// `size` by area averaging, straight alpha premultiplied on the way so that each colour is
// weighed by its coverage; to `rows` when they take it.
Reduction reduceRgba(const std::uint8_t* pixels, std::ptrdiff_t stride, QRect area, QSize size,
                     RgbaAlpha alpha, PictureRows* rows = nullptr,
                     const QColorSpace& space = {});

// Each format's decoder, in its own file.
extern const FormatDecoder jpegXlFormat;
extern const FormatDecoder webpFormat;
extern const FormatDecoder heifFormat;
extern const FormatDecoder avifFormat;

}  // namespace quillhaven
