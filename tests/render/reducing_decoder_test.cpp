// Row-by-row decoding and reduction of PNGs and JPEGs: exact pixels on tiny pictures
// written with libpng itself, so every colour type, bit depth and chunk is under control.

#include <gtest/gtest.h>
#include <png.h>

#include <QColorSpace>
#include <QImageWriter>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/area_scaler.h"
#include "render/image_decoder.h"
#include "render/reducing_decoder.h"
#include "render/row_feed.h"
#include "tests/render/render_test_support.h"

namespace quillhaven {
namespace {

using namespace testing;
using Outcome = ReducedDecode::Outcome;

// The general decoder's pixel limit, passed to the reduced decoders except where a test wants a
// smaller one.
constexpr qint64 kBound = ImageDecoder::maxSourcePixels;

// What to write: the IHDR values, the rows exactly as PNG stores them, and optional chunks.
struct PngSpec {
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    // One vector per row, with the bytes as PNG stores them: packed low-depth samples, big-endian
    // 16-bit samples, or palette indices.
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;  // tRNS for a palette
    QByteArray iccProfile;
    bool srgb = false;
    double gamma = 0;  // gAMA when not 0
};

PngSpec makeSpec(int width, int height, int bitDepth = 8, int colorType = PNG_COLOR_TYPE_RGB) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitDepth = bitDepth;
    spec.colorType = colorType;
    return spec;
}

// Writes the spec with libpng. Optional chunks are added only when their fields are non-empty or
// non-zero, and all of them go before png_write_info so they precede the image data. Throws only
// if the file cannot be created.
std::filesystem::path writePng(const PngSpec& spec, const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot create " + path.string());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width),
                 static_cast<png_uint_32>(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) {
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    }
    if (!spec.paletteAlpha.empty()) {
        png_set_tRNS(png, info, spec.paletteAlpha.data(),
                     static_cast<int>(spec.paletteAlpha.size()), nullptr);
    }
    if (!spec.iccProfile.isEmpty()) {
        png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(spec.iccProfile.constData()),
                     static_cast<png_uint_32>(spec.iccProfile.size()));
    }
    if (spec.srgb) {
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    }
    if (spec.gamma != 0) {
        png_set_gAMA(png, info, spec.gamma);
    }
    png_write_info(png, info);
    // png_write_image takes an array of row pointers; the rows themselves stay owned by spec,
    // which outlives the call.
    std::vector<png_bytep> rows;
    for (const auto& row : spec.rows) {
        rows.push_back(const_cast<png_bytep>(row.data()));
    }
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
}

// The stored 32-bit value of a decoded pixel (premultiplied when the format is).
QRgb stored(const QImage& image, int x, int y) {
    // Reads the raw 32-bit word, so it is meaningful only for formats with one 32-bit word per
    // pixel, such as RGB32 and ARGB32_Premultiplied.
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

class ReducingDecoderTest : public ::testing::Test {
protected:
    // Each call writes a new numbered file, so one test can write several specs without
    // overwriting any of them.
    std::filesystem::path png(const PngSpec& spec) {
        return writePng(spec, folder / ("p" + std::to_string(count++) + ".png"));
    }
    ReducedDecode decodePng(const std::filesystem::path& path, QSize size) {
        return decodeReducedPng(QString::fromStdString(path.string()), size, kBound);
    }

    TempFolder folder;
    int count = 0;
};

TEST(AreaScalerTest, AveragesTheCoveredAreaWithFractionalWeights) {
    // Three columns into two: each output covers one and a half source pixels.
    const std::uint8_t source[3 * 4] = {0, 30, 255, 255, 90, 60, 255, 255, 180, 90, 255, 255};
    // The size of out sets the target size; the scaler writes into out as source rows arrive.
    QImage out(2, 1, QImage::Format_RGB32);
    AreaScaler scaler(3, 1, out);
    // Not finished until its single source row has been added.
    EXPECT_FALSE(scaler.finished());
    scaler.addRow(source);
    ASSERT_TRUE(scaler.finished());
    const auto* bytes = out.constScanLine(0);
    EXPECT_EQ(bytes[0], 30);   // (0 + 90 / 2) / 1.5
    EXPECT_EQ(bytes[4], 150);  // (90 / 2 + 180) / 1.5
    EXPECT_EQ(bytes[1], 40);   // (30 + 30) / 1.5
    EXPECT_EQ(bytes[5], 80);   // (30 + 90) / 1.5
    EXPECT_EQ(bytes[2], 255);  // a uniform area keeps its exact value
    EXPECT_EQ(bytes[6], 255);

    // Three rows into two, one column: the same weights downwards; rows are written as soon
    // as they are complete.
    QImage column(1, 2, QImage::Format_RGB32);
    // Filled with 0 so that a row not yet written reads as 0.
    column.fill(0);
    AreaScaler vertical(1, 3, column);
    const std::uint8_t rows[3][4] = {{0, 0, 0, 255}, {90, 0, 0, 255}, {180, 0, 0, 255}};
    vertical.addRow(rows[0]);
    EXPECT_EQ(column.constScanLine(0)[0], 0) << "row 0 needs half of source row 1 too";
    vertical.addRow(rows[1]);
    // After source row 1, output row 0 is complete: (0 + 90 / 2) / 1.5 = 30. Row 1 needs source
    // row 2: (90 / 2 + 180) / 1.5 = 150.
    EXPECT_EQ(column.constScanLine(0)[0], 30);
    vertical.addRow(rows[2]);
    EXPECT_EQ(column.constScanLine(1)[0], 150);
    EXPECT_TRUE(vertical.finished());
}

TEST(RowFeedTest, EveryRowIsProcessedOnceInOrderAfterFinish) {
    // Far more rows than the ring holds, so the decoder side has to wait for the other.
    std::vector<std::uint32_t> seen;
    // The callback reads back the first 4 bytes of each row, which hold the counter written on the
    // producer side.
    RowFeed feed(8, [&seen](std::uint8_t* row) {
        std::uint32_t value = 0;
        std::memcpy(&value, row, sizeof value);
        seen.push_back(value);
    });
    for (std::uint32_t i = 0; i < 1000; ++i) {
        // Each counter value is written into the slot that row() returns, then push() queues it.
        std::memcpy(feed.row(), &i, sizeof i);
        feed.push();
    }
    // Only after finish() must every pushed row have been processed, so the checks come after it.
    feed.finish();
    ASSERT_EQ(seen.size(), 1000u);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        // Order is checked too: the i-th processed row carries i.
        ASSERT_EQ(seen[i], i);
    }
}

TEST_F(ReducingDecoderTest, EightBitRgbIsReducedExactly) {
    // 4 x 2 into 2 x 1: each output pixel is the mean of a 2 x 2 block.
    PngSpec spec = makeSpec(4, 2);
    // Pixels are RGB triples. Output (0,0) averages reds 10, 50, 30, 70 to 160 / 4 = 40, and
    // output (1,0) averages 200, 100, 100, 0 to 100.
    spec.rows = {{10, 20, 30, 50, 60, 70, 200, 0, 0, 100, 0, 0},
                 {30, 40, 50, 70, 80, 90, 100, 0, 0, 0, 0, 0}};
    const ReducedDecode result = decodePng(png(spec), QSize(2, 1));
    ASSERT_EQ(result.outcome, Outcome::decoded);
    ASSERT_EQ(result.image.size(), QSize(2, 1));
    EXPECT_EQ(result.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(stored(result.image, 0, 0), qRgb(40, 50, 60));
    EXPECT_EQ(stored(result.image, 1, 0), qRgb(100, 0, 0));
    // An untagged PNG gives an image with no colour space, rather than one marked sRGB.
    EXPECT_FALSE(result.image.colorSpace().isValid());
}

TEST_F(ReducingDecoderTest, SixteenBitSamplesAreRoundedToEightBits) {
    // 51500 / 257 = 200.4 and 13050 / 257 = 50.8: rounded, not cut to the high byte (50).
    auto sample = [](int value) {
        return std::vector<png_byte>{static_cast<png_byte>(value >> 8),
                                     static_cast<png_byte>(value & 0xff)};
    };
    std::vector<png_byte> row;
    for (int value : {51500, 13050, 65535}) {
        const auto bytes = sample(value);
        row.insert(row.end(), bytes.begin(), bytes.end());
    }
    PngSpec spec = makeSpec(1, 1, 16);
    spec.rows = {row};
    const ReducedDecode result = decodePng(png(spec), QSize(1, 1));
    ASSERT_EQ(result.outcome, Outcome::decoded);
    EXPECT_EQ(stored(result.image, 0, 0), qRgb(200, 51, 255));
}

TEST_F(ReducingDecoderTest, PaletteWithTransparencyIsPremultipliedAndAveraged) {
    PngSpec spec = makeSpec(4, 1, 8, PNG_COLOR_TYPE_PALETTE);
    spec.palette = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    spec.paletteAlpha = {255, 128, 0};  // opaque red, half blue, invisible green
    spec.rows = {{0, 1, 0, 2}};
    const ReducedDecode full = decodePng(png(spec), QSize(4, 1));
    ASSERT_EQ(full.outcome, Outcome::decoded);
    // A tRNS chunk makes the output premultiplied ARGB32.
    EXPECT_EQ(full.image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(stored(full.image, 0, 0), qRgba(255, 0, 0, 255));
    // Blue at alpha 128 is stored premultiplied: 255 * 128 / 255 = 128.
    EXPECT_EQ(stored(full.image, 1, 0), qRgba(0, 0, 128, 128));
    EXPECT_EQ(stored(full.image, 3, 0), qRgba(0, 0, 0, 0));

    // Halved: red with half blue, and red with nothing (the green never shows).
    const ReducedDecode half = decodePng(png(spec), QSize(2, 1));
    ASSERT_EQ(half.outcome, Outcome::decoded);
    // Averaging opaque red with premultiplied blue (0, 0, 128, 128) gives red 255 / 2 ≈ 128, blue
    // 128 / 2 = 64 and alpha (255 + 128) / 2 ≈ 192. Invisible green is stored as all zeros, so it
    // only halves red and alpha.
    EXPECT_EQ(stored(half.image, 0, 0), qRgba(128, 0, 64, 192));
    EXPECT_EQ(stored(half.image, 1, 0), qRgba(128, 0, 0, 128));
}

TEST_F(ReducingDecoderTest, GreyWithAlphaBecomesPremultipliedGrey) {
    PngSpec spec = makeSpec(2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA);
    spec.rows = {{200, 255, 100, 51}};
    const ReducedDecode result = decodePng(png(spec), QSize(2, 1));
    ASSERT_EQ(result.outcome, Outcome::decoded);
    EXPECT_EQ(stored(result.image, 0, 0), qRgba(200, 200, 200, 255));
    EXPECT_EQ(stored(result.image, 1, 0), qRgba(20, 20, 20, 51));  // 100 * 51 / 255
}

TEST_F(ReducingDecoderTest, LowBitDepthGreyIsExpanded) {
    PngSpec spec = makeSpec(4, 1, 2, PNG_COLOR_TYPE_GRAY);
    spec.rows = {{0b00011011}};  // levels 0, 1, 2, 3
    const ReducedDecode result = decodePng(png(spec), QSize(4, 1));
    ASSERT_EQ(result.outcome, Outcome::decoded);
    EXPECT_EQ(stored(result.image, 0, 0), qRgb(0, 0, 0));
    // Two-bit levels scale by 255 / 3 = 85, so level 1 is 85 and level 3 is 255.
    EXPECT_EQ(stored(result.image, 1, 0), qRgb(85, 85, 85));
    EXPECT_EQ(stored(result.image, 3, 0), qRgb(255, 255, 255));
}

TEST_F(ReducingDecoderTest, InterlacedPictureIsLeftToTheFullDecoder) {
    PngSpec spec = makeSpec(8, 8);
    spec.interlaced = true;
    for (int y = 0; y < 8; ++y) {
        std::vector<png_byte> row;
        for (int x = 0; x < 8; ++x) {
            row.insert(row.end(), {static_cast<png_byte>(x * 30), static_cast<png_byte>(y * 30),
                                   static_cast<png_byte>(7)});
        }
        spec.rows.push_back(row);
    }
    const auto path = png(spec);
    // The reduced decoder declines with notHandled rather than reporting the file unreadable.
    EXPECT_EQ(decodePng(path, QSize(4, 4)).outcome, Outcome::notHandled);
    // All seven passes are read by the general decoder; at the picture's own size the
    // pixels are exact.
    const auto picture =
        ImageDecoder::decodeStill(QString::fromStdString(path.string()), QSize(8, 8));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->size(), QSize(8, 8));
    // The source stored (x * 30, y * 30, 7), so (5,3) is (150, 90, 7) and (7,7) is (210, 210, 7).
    EXPECT_EQ(picture->pixel(5, 3), qRgb(150, 90, 7));
    EXPECT_EQ(picture->pixel(7, 7), qRgb(210, 210, 7));
}

TEST_F(ReducingDecoderTest, ColourTagsBecomeTheImagesColourSpace) {
    PngSpec spec = makeSpec(2, 2);
    spec.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    // An iCCP chunk holding Qt's Display P3 profile must come back as an equal colour space.
    spec.iccProfile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_FALSE(spec.iccProfile.isEmpty());
    ReducedDecode result = decodePng(png(spec), QSize(1, 1));
    ASSERT_EQ(result.outcome, Outcome::decoded);
    EXPECT_EQ(result.image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));

    spec.iccProfile.clear();
    spec.srgb = true;
    // With only an sRGB chunk, the image is marked as Qt's sRGB space.
    result = decodePng(png(spec), QSize(1, 1));
    ASSERT_EQ(result.outcome, Outcome::decoded);
    EXPECT_EQ(result.image.colorSpace(), QColorSpace(QColorSpace::SRgb));

    // A bare gamma is the general decoder's to interpret.
    spec.srgb = false;
    spec.gamma = 1 / 1.8;
    // With neither iCCP nor sRGB, only gAMA, the reduced decoder declines.
    EXPECT_EQ(decodePng(png(spec), QSize(1, 1)).outcome, Outcome::notHandled);
}

TEST_F(ReducingDecoderTest, IccTaggedPngKeepsItsValuesAndProfileThroughTheRender) {
    // The whole render, through the row-by-row path: a Display P3 patch keeps its values and
    // the output carries the picture's own profile.
    PngSpec spec = makeSpec(40, 20);
    spec.rows.assign(20, {});
    for (auto& row : spec.rows) {
        for (int x = 0; x < 40; ++x) {
            row.insert(row.end(), {200, 100, 50});
        }
    }
    spec.iccProfile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const auto source = png(spec);

    const WallpaperProcessor processor(Url::directoryURLWithPath((folder / "out").string()));
    const ProcessingResult result =
        processor.processSynchronously(makeRequest(source, 20, 10, 1, 2, 0));
    ASSERT_TRUE(result.succeeded());
    const QImage output = readOutput(result.value());
    EXPECT_EQ(output.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(output.pixelColor(10, 5).toRgb(), QColor(200, 100, 50).toRgb());
}

TEST_F(ReducingDecoderTest, DamagedOrOversizedPicturesAreUnreadable) {
    PngSpec spec = makeSpec(64, 64);
    spec.rows.assign(64, std::vector<png_byte>(64 * 3, 0));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64 * 3; ++x) {
            // Values vary across rows and columns, so the file does not shrink to a few bytes and
            // cutting it in half cuts into the image data.
            spec.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                static_cast<png_byte>(x * y + x / 3);
        }
    }
    const std::string bytes = readBytes(png(spec));
    const auto truncated = folder / "truncated.png";
    writeBytes(truncated, bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(decodePng(truncated, QSize(8, 8)).outcome, Outcome::unreadable);

    const auto missing = folder / "missing.png";
    EXPECT_EQ(decodePng(missing, QSize(8, 8)).outcome, Outcome::unreadable);

    // The pixel bound is checked from the header, before any pixel buffer exists.
    const auto forged = folder / "forged.png";
    writeBytes(forged, forgedHugePngHeader(100000, 100000));
    EXPECT_EQ(decodePng(forged, QSize(8, 8)).outcome, Outcome::unreadable);
    // 64 x 64 is 4096 pixels, one over the bound of 4095, so even an intact file is refused.
    EXPECT_EQ(decodeReducedPng(QString::fromStdString(png(spec).string()), QSize(8, 8), 4095)
                  .outcome,
              Outcome::unreadable);
}

TEST_F(ReducingDecoderTest, JpegIsDecodedAtAReducedScaleAndAveraged) {
    // Left half one colour, right half another, as a high-quality JPEG.
    QImage picture(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            picture.setPixel(x, y, x < 32 ? qRgb(200, 60, 30) : qRgb(20, 90, 220));
        }
    }
    picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const auto path = folder / "p.jpg";
    // Quality 100 and flat halves keep JPEG error within the tolerance of 3 used below.
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "jpeg", 100));

    // Reducing 64x32 to 12x6 means each output pixel covers about 5.3 source columns and rows; the
    // embedded profile must carry over.
    const ReducedDecode result =
        decodeReducedJpeg(QString::fromStdString(path.string()), QSize(12, 6), kBound);
    ASSERT_EQ(result.outcome, Outcome::decoded);
    ASSERT_EQ(result.image.size(), QSize(12, 6));
    EXPECT_EQ(result.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(result.image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    auto near = [](QRgb actual, QRgb expected) {
        return std::abs(qRed(actual) - qRed(expected)) <= 3 &&
               std::abs(qGreen(actual) - qGreen(expected)) <= 3 &&
               std::abs(qBlue(actual) - qBlue(expected)) <= 3 && qAlpha(actual) == 255;
    };
    // (2,3) lies well inside the left half and (9,3) inside the right, away from the blended
    // middle columns 5 and 6.
    EXPECT_TRUE(near(result.image.pixel(2, 3), qRgb(200, 60, 30)));
    EXPECT_TRUE(near(result.image.pixel(9, 3), qRgb(20, 90, 220)));

    const std::string bytes = readBytes(path);
    writeBytes(folder / "text.jpg", "not a jpeg at all");
    EXPECT_EQ(decodeReducedJpeg(QString::fromStdString((folder / "text.jpg").string()),
                                QSize(12, 6), kBound)
                  .outcome,
              Outcome::unreadable);
    // 64 x 32 = 2048 pixels is over a bound of 1000, so the valid file is refused.
    EXPECT_EQ(decodeReducedJpeg(QString::fromStdString(path.string()), QSize(12, 6), 1000)
                  .outcome,
              Outcome::unreadable);
}

TEST_F(ReducingDecoderTest, EveryExifOrientationComesOutUprightWithOrWithoutReduction) {
    // Stored 64 x 32: red on the left half, blue on the right; each orientation says how it
    // is to be turned for showing. Upright, the red half is where the table says.
    QImage stored(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            stored.setPixel(x, y, x < 32 ? qRgb(230, 20, 20) : qRgb(20, 20, 230));
        }
    }
    using T = QImageIOHandler::Transformation;
    struct Case {
        T transformation;
        QSize upright;
        QPoint red;  // a point well inside the red half, as shown
    };
    // The 90-degree cases swap width and height; red gives a point inside where the stored left
    // half ends up once the picture is shown upright.
    const Case cases[] = {
        {T::TransformationNone, {64, 32}, {8, 16}},
        {T::TransformationMirror, {64, 32}, {56, 16}},
        {T::TransformationRotate180, {64, 32}, {56, 16}},
        {T::TransformationRotate90, {32, 64}, {16, 8}},
        {T::TransformationRotate270, {32, 64}, {16, 56}},
        {T::TransformationMirrorAndRotate90, {32, 64}, {16, 56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.transformation));
        const QString path = QString::fromStdString((folder / "oriented.jpg").string());
        QImageWriter writer(path, "jpeg");
        writer.setQuality(95);
        writer.setTransformation(c.transformation);
        ASSERT_TRUE(writer.write(stored));
        // Whole, through the general decoder, and reduced row by row to cover half the size.
        for (const std::optional<QSize> cover : {std::optional<QSize>(), std::optional(c.upright / 2)}) {
            const auto picture = ImageDecoder::decodeStill(path, cover);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->size(), cover ? c.upright / 2 : c.upright);
            const QPoint redAt = cover ? c.red / 2 : c.red;
            // Mirroring the red point through the centre lands in the blue half for every listed
            // case, for example (8,16) becomes (55,15) at 64x32.
            const QPoint blueAt(picture->width() - 1 - redAt.x(), picture->height() - 1 - redAt.y());
            EXPECT_GT(qRed(picture->pixel(redAt)), 180);
            EXPECT_GT(qBlue(picture->pixel(blueAt)), 180);
        }
    }
}

}  // namespace
}  // namespace quillhaven
