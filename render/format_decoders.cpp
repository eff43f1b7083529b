/*
 * Picks a format decoder from a file's first bytes, reduces decoded RGBA rows by area averaging,
 * and reads a whole file into memory within a size limit. RgbaReducer feeds each row to an
 * AreaScaler, either into a picture of its own or into a PictureRows sink, and premultiplies
 * straight alpha in a scratch row first. reduceRgba walks a rectangle's rows into a reducer.
 * Reduction::of gathers finish() and the flags, and Reduction::decoded turns them into a
 * ReducedDecode. finish gives a picture only after every row was added, and never when rows were
 * streamed.
 */
#include "render/format_decoders.h"

#include <sys/stat.h>

#include "render/area_scaler.h"

namespace quillhaven {

namespace {

// True only when head holds length bytes from offset at and they match, so a short head fails
// instead of being read past its end; at 8 with length 4 needs at least 12 bytes.
bool startsWith(const QByteArray& head, const char* magic, qsizetype length, qsizetype at = 0) {
    return head.size() >= at + length && head.mid(at, length) == QByteArray(magic, length);
}

}  // namespace

const FormatDecoder* formatDecoderFor(const QByteArray& head) {
    // A bare JPEG XL codestream, or the ISO-BMFF container that wraps one.
    if (startsWith(head, "\xff\x0a", 2) ||
        startsWith(head, "\x00\x00\x00\x0cJXL \x0d\x0a\x87\x0a", 12)) {
        return &jpegXlFormat;
    }
    if (startsWith(head, "RIFF", 4) && startsWith(head, "WEBP", 4, 8)) {
        return &webpFormat;
    }
    // An ISO-BMFF file whose major brand is a HEIF one: HEVC stills ("heic", "heix" and
    // their multi-view kin), the general image-file brand "mif1", or "heif".
    if (startsWith(head, "ftyp", 4, 4)) {
        // The brand is the four bytes right after the box type checked at offset 4.
        const QByteArray brand = head.mid(8, 4);
        if (brand == "avif" || brand == "avis") {
            return &avifFormat;
        }
        for (const char* heif : {"heic", "heix", "heim", "heis", "mif1", "heif"}) {
            if (brand == heif) {
                return &heifFormat;
            }
        }
    }
    return nullptr;
}

RgbaReducer::RgbaReducer(int width, int height, QSize size, RgbaAlpha alpha,
                         PictureRows* rows, const QColorSpace& space)
    : alpha_(alpha) {
    // The sink is used only when begin accepts this size and colour space; otherwise the reducer
    // makes its own picture.
    if (rows && rows->begin(size, space)) {
        streamed_ = true;
        scaler_ = std::make_unique<AreaScaler>(
            width, height, size,
            AreaScaler::RowTarget{[rows](int) { return rows->nextRow(); },
                                  [rows](int) { rows->rowDone(); }});
    } else {
        // A failed allocation leaves reduced_ null, so null() reports it and scaler_ stays empty.
        reduced_ = QImage(size, alpha != RgbaAlpha::opaque ? QImage::Format_RGBA8888_Premultiplied
                                                           : QImage::Format_RGBX8888);
        if (!reduced_.isNull()) {
            scaler_ = std::make_unique<AreaScaler>(width, height, reduced_);
        }
    }
    if (scaler_) {
        row_.resize(static_cast<std::size_t>(width) * 4);
    }
}

RgbaReducer::~RgbaReducer() = default;

void RgbaReducer::addRow(const std::uint8_t* rgba) {
    // Opaque and premultiplied rows reach the scaler unchanged; addRow needs a scaler, so callers
    // check null() first.
    if (alpha_ != RgbaAlpha::straight) {
        scaler_->addRow(rgba);
        return;
    }
    std::uint8_t* out = row_.data();
    for (std::size_t x = 0; x < row_.size(); x += 4, rgba += 4, out += 4) {
        const unsigned a = rgba[3];
        for (int c = 0; c < 3; ++c) {
            // Rounded premultiply: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            out[c] = static_cast<std::uint8_t>((rgba[c] * a + 127) / 255);
        }
        out[3] = rgba[3];
    }
    scaler_->addRow(row_.data());
}

bool RgbaReducer::complete() const {
    return scaler_ && scaler_->finished();
}

QImage RgbaReducer::finish() {
    if (!complete() || streamed_) {
        return {};
    }
    // Converted in place: a second copy would be the largest allocation of the decode.
    reduced_.convertTo(alpha_ != RgbaAlpha::opaque ? QImage::Format_ARGB32_Premultiplied
                                                   : QImage::Format_RGB32);
    // Moving out leaves the reducer without its picture.
    return std::move(reduced_);
}

Reduction Reduction::of(RgbaReducer& reducer) {
    QImage image = reducer.finish();
    // ok reflects whether every row was added, even when streaming left image null.
    return {reducer.complete(), reducer.streamed(), std::move(image)};
}

ReducedDecode Reduction::decoded(const QColorSpace& space) && {
    if (!ok) {
        return {ReducedDecode::Outcome::unreadable, {}};
    }
    if (streamed) {
        return {ReducedDecode::Outcome::decoded, {}, true};
    }
    image.setColorSpace(space);
    return {ReducedDecode::Outcome::decoded, std::move(image)};
}

Reduction reduceRgba(const std::uint8_t* pixels, std::ptrdiff_t stride, QRect area, QSize size,
                     RgbaAlpha alpha, PictureRows* rows, const QColorSpace& space) {
    RgbaReducer reducer(area.width(), area.height(), size, alpha, rows, space);
    if (reducer.null()) {
        return {};
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Row y of the area starts stride * y bytes in, plus four bytes per pixel of its left
        // edge: left 10, stride 4000, y 2 gives 8040.
        reducer.addRow(pixels + stride * y + std::ptrdiff_t{area.left()} * 4);
    }
    return Reduction::of(reducer);
}

std::optional<std::vector<std::uint8_t>> readWholeFile(std::FILE* file, std::int64_t maxBytes) {
    struct stat status {};
    // Negative or oversized files are refused before anything is allocated.
    if (::fstat(::fileno(file), &status) != 0 || status.st_size < 0 ||
        status.st_size > maxBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(status.st_size));
    // Rewound so the read starts at the first byte, whatever was read before.
    std::rewind(file);
    // An empty file skips fread and yields an empty vector; a short read fails.
    if (!data.empty() && std::fread(data.data(), 1, data.size(), file) != data.size()) {
        return std::nullopt;
    }
    return data;
}

}  // namespace quillhaven
