// TIFF through libtiff's RGBA interface, which reads every photometric and sample layout
// libtiff knows, a band of rows at a time: a band is a strip or a row of tiles, each read
// once, and reduced by area averaging as it comes, so the picture never exists at full size.
// The rows come as stored; the caller turns the reduced picture as the orientation tag says.

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/regular_file.h"
#include "render/format_decoders.h"
#include "render/reducing_decoder.h"

namespace quillhaven {

namespace {

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct ImageEnd {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// A strip of the whole picture, or one past this many rows, would hold as much as the
// general decoder does: such files are left to it.
constexpr std::uint32_t maxBandRows = 1024;

void quiet(const char*, const char*, va_list) {}

std::string iccProfile(TIFF* tiff) {
    std::uint32_t size = 0;
    void* data = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &data) != 1 || data == nullptr) {
        return {};
    }
    return std::string(static_cast<const char*>(data), size);
}

}  // namespace

ReducedDecode decodeReducedTiff(const QString& path, QSize size, qint64 maxPixels) {
    const ReducedDecode unreadable{ReducedDecode::Outcome::unreadable, {}};
    const ReducedDecode notHandled{ReducedDecode::Outcome::notHandled, {}};
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
    const int fd = openRegularFile(path);
    if (fd < 0) {
        return unreadable;
    }
    // libtiff closes the descriptor with the file. Read, not mapped: a mapped file's pages
    // would all count against the process once read.
    const std::unique_ptr<TIFF, TiffClose> tiff(TIFFFdOpen(fd, "picture", "rm"));
    if (!tiff) {
        ::close(fd);
        return unreadable;
    }
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff.get(), message)) {
        return notHandled;
    }
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tiff.get(), 1, message)) {
        return unreadable;
    }
    const std::unique_ptr<TIFFRGBAImage, ImageEnd> ending(&image);
    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;
    std::uint32_t band = 0;
    if (TIFFIsTiled(tiff.get())) {
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &band);
    } else {
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &band);
    }
    if (width == 0 || height == 0 || std::int64_t{width} * height > maxPixels ||
        width > 0x7fffffffU || height > 0x7fffffffU) {
        return unreadable;
    }
    const QSize full(static_cast<int>(width), static_cast<int>(height));
    // Orientations that swap the sides, and bands as tall as the picture, go to Qt.
    if (band == 0 || band > maxBandRows || image.orientation > ORIENTATION_BOTLEFT ||
        size.width() > full.width() || size.height() > full.height()) {
        return notHandled;
    }
    // Rows as stored, top down: the orientation is applied after reducing.
    image.req_orientation = image.orientation;
    const bool flipped = image.orientation == ORIENTATION_BOTRIGHT ||
                         image.orientation == ORIENTATION_BOTLEFT;
    if (flipped) {
        return notHandled;
    }
    const bool hasAlpha = image.alpha != 0;
    RgbaReducer reducer(full.width(), full.height(), size,
                        hasAlpha ? RgbaAlpha::premultiplied : RgbaAlpha::opaque);
    if (reducer.null()) {
        return unreadable;
    }
    std::vector<std::uint32_t> raster(std::size_t{width} * band);
    for (std::uint32_t top = 0; top < height; top += band) {
        const std::uint32_t rows = std::min(band, height - top);
        image.row_offset = static_cast<int>(top);
        if (!TIFFRGBAImageGet(&image, raster.data(), width, rows)) {
            return unreadable;
        }
        for (std::uint32_t y = 0; y < rows; ++y) {
            // libtiff packs each pixel as ABGR in a 32-bit word: R, G, B, A in memory on the
            // little-endian machines this runs on.
            reducer.addRow(reinterpret_cast<const std::uint8_t*>(raster.data() +
                                                                  std::size_t{width} * y));
        }
    }
    return reducedPicture(reducer.finish(), iccProfile(tiff.get()), false);
}

}  // namespace quillhaven
