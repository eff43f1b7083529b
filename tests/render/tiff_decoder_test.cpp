// TIFFs reduced a strip or a row of tiles at a time: every layout comes out with the pixels
// and the orientation the general decoder gives.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <QColor>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "render/image_decoder.h"
#include "tests/render/render_test_support.h"

namespace quillhaven {
namespace {

using namespace testing;

// Describes one way of storing the same 32×16 picture.
struct TiffLayout {
    const char* name;
    std::uint32_t rowsPerStrip = 4;  // 0: tiled, 16 x 16
    bool alpha = false;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
};

// 32 x 16: the left half red, the right half blue, as stored.
void writeTiff(const std::filesystem::path& path, const TiffLayout& layout) {
    constexpr std::uint32_t width = 32, height = 16;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    // RGB, or RGBA when the layout carries alpha.
    const std::uint16_t channels = layout.alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.orientation);
    if (layout.alpha) {
        // The fourth sample is unassociated alpha: colours are not premultiplied, which is what
        // the layout name "straight alpha" refers to.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // Writes one pixel that depends only on its column: red for x below 16, blue from 16 on.
    // Alpha, when present, is opaque.
    const auto pixel = [&layout](std::uint32_t x, std::uint8_t* out) {
        out[0] = x < 16 ? 255 : 0;
        out[1] = 0;
        out[2] = x < 16 ? 0 : 255;
        if (layout.alpha) {
            out[3] = 255;
        }
    };
    // Two 16×16 tiles cover the 32×16 picture exactly. Every row is the same, so i % 16, the
    // column inside the tile, is all the pixel needs.
    if (layout.rowsPerStrip == 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        std::vector<std::uint8_t> tile(16 * 16 * channels);
        for (std::uint32_t left = 0; left < width; left += 16) {
            for (std::uint32_t i = 0; i < 16 * 16; ++i) {
                pixel(left + i % 16, &tile[i * channels]);
            }
            TIFFWriteTile(tiff, tile.data(), left, 0, 0, 0);
        }
    } else {
        // Every scanline is identical, so one row buffer is written 16 times. Four rows per strip
        // gives four strips, and sixteen gives one.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
        std::vector<std::uint8_t> row(width * channels);
        for (std::uint32_t x = 0; x < width; ++x) {
            pixel(x, &row[x * channels]);
        }
        for (std::uint32_t y = 0; y < height; ++y) {
            TIFFWriteScanline(tiff, row.data(), y, 0);
        }
    }
    TIFFClose(tiff);
}

TEST(TiffDecoderTest, EveryLayoutIsReducedWithItsPixelsAndOrientation) {
    const TempFolder folder;
    const TiffLayout layouts[] = {
        {"strips"},
        {"tiles", 0},
        {"straight alpha", 4, true},
        {"mirrored", 4, false, ORIENTATION_TOPRIGHT},
        {"upside down, left to Qt", 4, false, ORIENTATION_BOTLEFT},
        {"one strip for the whole picture", 16},
    };
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const auto path = folder / "picture.tiff";
        writeTiff(path, layout);
        const std::optional<QImage> image =
            ImageDecoder::decodeStill(QString::fromStdString(path.string()), QSize(16, 8));
        ASSERT_TRUE(image);
        // Reduced here, or whole from Qt and reduced later.
        const bool reduced = layout.orientation <= ORIENTATION_TOPRIGHT;
        ASSERT_EQ(image->size(), reduced ? QSize(16, 8) : QSize(32, 16));
        const int w = image->width(), h = image->height();
        const bool mirrored = layout.orientation == ORIENTATION_TOPRIGHT;
        // A fifth and four fifths of the width fall well inside each half. At 16 wide they are x 3
        // and 12, and at 32 wide x 6 and 25. Only a mirror swaps left and right; turning the
        // picture upside down keeps red on the left.
        EXPECT_EQ(image->pixelColor(w / 5, h / 2), mirrored ? QColor(0, 0, 255) : QColor(255, 0, 0));
        EXPECT_EQ(image->pixelColor(w * 4 / 5, h / 2), mirrored ? QColor(255, 0, 0) : QColor(0, 0, 255));
    }
}

}  // namespace
}  // namespace quillhaven
