// Pictures read through their own format libraries: tiny files encoded losslessly in the
// test itself, so every decoded pixel is known exactly.

#include <avif/avif.h>
#include <gtest/gtest.h>
#include <jxl/encode.h>
#include <jxl/encode_cxx.h>
#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <QColor>
#include <QColorSpace>
#include <QImage>

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <QBuffer>

#include "render/coded_colour.h"
#include "render/image_decoder.h"
#include "render/png_writer.h"
#include "render/wallpaper_drawing.h"
#include "tests/render/render_test_support.h"

namespace quillhaven {
namespace {

using namespace testing;

struct JxlPicture {
    int width = 0;
    int height = 0;
    bool alpha = false;
    JxlOrientation orientation = JXL_ORIENT_IDENTITY;
    int frames = 1;
    // Pixel (x, y) of frame `frame`, as stored: red, green, blue, alpha.
    std::function<QColor(int x, int y, int frame)> pixel;
    std::function<void(JxlColorEncoding&)> colour = [](JxlColorEncoding&) {};
};

std::string encodeJxl(const JxlPicture& shape) {
    JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = shape.width;
    info.ysize = shape.height;
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.alpha_bits = shape.alpha ? 8 : 0;
    info.num_extra_channels = shape.alpha ? 1 : 0;
    info.uses_original_profile = JXL_TRUE;
    info.orientation = shape.orientation;
    if (shape.frames > 1) {
        info.have_animation = JXL_TRUE;
        info.animation.tps_numerator = 10;
        info.animation.tps_denominator = 1;
    }
    JxlColorEncoding color;
    JxlColorEncodingSetToSRGB(&color, JXL_FALSE);
    shape.colour(color);
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS ||
        JxlEncoderSetColorEncoding(encoder.get(), &color) != JXL_ENC_SUCCESS) {
        return {};
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    const int channels = shape.alpha ? 4 : 3;
    const JxlPixelFormat format{static_cast<std::uint32_t>(channels), JXL_TYPE_UINT8,
                                JXL_NATIVE_ENDIAN, 0};
    for (int frame = 0; frame < shape.frames; ++frame) {
        if (shape.frames > 1) {
            JxlFrameHeader header;
            JxlEncoderInitFrameHeader(&header);
            header.duration = 1;
            JxlEncoderSetFrameHeader(settings, &header);
        }
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < shape.height; ++y) {
            for (int x = 0; x < shape.width; ++x) {
                const QColor c = shape.pixel(x, y, frame);
                pixels.insert(pixels.end(), {static_cast<std::uint8_t>(c.red()),
                                             static_cast<std::uint8_t>(c.green()),
                                             static_cast<std::uint8_t>(c.blue())});
                if (shape.alpha) {
                    pixels.push_back(static_cast<std::uint8_t>(c.alpha()));
                }
            }
        }
        if (JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()) !=
            JXL_ENC_SUCCESS) {
            return {};
        }
    }
    JxlEncoderCloseInput(encoder.get());
    std::string out(4096, '\0');
    std::size_t used = 0;
    for (;;) {
        auto* next = reinterpret_cast<std::uint8_t*>(out.data() + used);
        std::size_t available = out.size() - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &available);
        used = out.size() - available;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            out.resize(used);
            return status == JXL_ENC_SUCCESS ? out : std::string();
        }
        out.resize(out.size() * 2);
    }
}

// A lossless WebP, with an EXIF block saying `exifOrientation` unless it is 0, or an
// animation of `frames` frames.
std::string encodeWebp(int width, int height, const std::function<QColor(int, int)>& pixel,
                       int exifOrientation = 0, int frames = 1) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QColor c = pixel(x, y);
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                         static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())});
        }
    }
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &encoded);
    const WebPData image{encoded, size};
    WebPMux* mux = WebPMuxNew();
    if (frames > 1) {
        WebPMuxAnimParams params{0, 0};
        WebPMuxSetAnimationParams(mux, &params);
        for (int frame = 0; frame < frames; ++frame) {
            WebPMuxFrameInfo info{};
            info.bitstream = image;
            info.duration = 100;
            info.id = WEBP_CHUNK_ANMF;
            WebPMuxPushFrame(mux, &info, 1);
        }
    } else {
        WebPMuxSetImage(mux, &image, 1);
    }
    std::string exif;
    if (exifOrientation != 0) {
        // Little-endian TIFF: one directory holding one entry, the orientation (a SHORT).
        exif = std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) +
               static_cast<char>(exifOrientation) + std::string(7, '\0');
        const WebPData block{reinterpret_cast<const std::uint8_t*>(exif.data()), exif.size()};
        WebPMuxSetChunk(mux, "EXIF", &block, 1);
    }
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    std::string out(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    WebPFree(encoded);
    return out;
}

// A HEIC of two halves, left and right, turned by `orientation` when shown; none when
// libheif has no HEVC encoder here. Lossy: pixels are compared with a tolerance.
// A HEIC of two halves stored as planes of `depth` bits, the left half `leftAlpha` opaque
// (libheif stores the alpha as a second, grey HEVC picture), turned as `orientation` says.
// None where libheif cannot encode it: no HEVC encoder, or an x265 without that depth.
std::optional<std::string> encodeHeic(const std::filesystem::path& path, int width, int height,
                                      QColor left, QColor right, heif_orientation orientation,
                                      int depth = 8, std::optional<int> leftAlpha = {}) {
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) {
        return std::nullopt;
    }
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_444, &image);
    const int top = (1 << depth) - 1;
    const auto fill = [&](heif_channel channel, const std::function<int(int x)>& value) {
        heif_image_add_plane(image, channel, width, height, depth);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, channel, &stride);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int v = (value(x) * top + 127) / 255;
                if (depth > 8) {
                    reinterpret_cast<std::uint16_t*>(plane + y * stride)[x] = static_cast<std::uint16_t>(v);
                } else {
                    plane[y * stride + x] = static_cast<std::uint8_t>(v);
                }
            }
        }
    };
    const auto half = [&](int x) { return x < width / 2 ? left : right; };
    fill(heif_channel_R, [&](int x) { return half(x).red(); });
    fill(heif_channel_G, [&](int x) { return half(x).green(); });
    fill(heif_channel_B, [&](int x) { return half(x).blue(); });
    if (leftAlpha) {
        fill(heif_channel_Alpha, [&](int x) { return x < width / 2 ? *leftAlpha : 255; });
    }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    const bool encoded =
        heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok &&
        heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return encoded ? std::optional(path.string()) : std::nullopt;
}

struct AvifPicture {
    int width = 0;
    int height = 0;
    std::function<QColor(int x, int y)> pixel;
    std::function<void(avifImage*)> tag = [](avifImage*) {};
};

// A lossless AVIF (4:4:4 with the identity matrix keeps every value); none when libavif
// has no AV1 encoder here.
std::optional<std::string> encodeAvif(const AvifPicture& shape) {
    if (avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE) == nullptr) {
        return std::nullopt;
    }
    avifImage* image = avifImageCreate(static_cast<std::uint32_t>(shape.width),
                                       static_cast<std::uint32_t>(shape.height), 8,
                                       AVIF_PIXEL_FORMAT_YUV444);
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
    image->yuvRange = AVIF_RANGE_FULL;
    shape.tag(image);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_RGB;
#if AVIF_VERSION >= 1000000
    if (avifRGBImageAllocatePixels(&rgb) != AVIF_RESULT_OK) {
        return std::nullopt;
    }
#else
    avifRGBImageAllocatePixels(&rgb);
#endif
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            const QColor c = shape.pixel(x, y);
            std::uint8_t* p = rgb.pixels + y * rgb.rowBytes + x * 3;
            p[0] = static_cast<std::uint8_t>(c.red());
            p[1] = static_cast<std::uint8_t>(c.green());
            p[2] = static_cast<std::uint8_t>(c.blue());
        }
    }
    avifEncoder* encoder = avifEncoderCreate();
    encoder->minQuantizer = encoder->maxQuantizer = AVIF_QUANTIZER_LOSSLESS;
    avifRWData output = AVIF_DATA_EMPTY;
    avifResult result = avifImageRGBToYUV(image, &rgb);
    if (result == AVIF_RESULT_OK) {
        result = avifEncoderWrite(encoder, image, &output);
    }
    std::optional<std::string> bytes;
    if (result == AVIF_RESULT_OK) {
        bytes = std::string(reinterpret_cast<const char*>(output.data), output.size);
    }
    avifRWDataFree(&output);
    avifEncoderDestroy(encoder);
    avifRGBImageFreePixels(&rgb);
    avifImageDestroy(image);
    return bytes;
}

// A colour that tells each pixel's stored place apart.
QColor placeColor(int x, int y, int = 0) { return QColor(40 * x + 10, 60 * y + 20, 200); }

class FormatDecoders : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = temp.path() / name;
        writeBytes(path, bytes);
        return path;
    }
    TempFolder temp;
};

TEST_F(FormatDecoders, JpegXlPixelsComeOutExactAndUpright) {
    struct Case {
        const char* name;
        JxlPicture shape;
        QSize shown;
        // Which stored pixel shows at (x, y).
        std::function<QPoint(int x, int y)> from;
    };
    const Case cases[] = {
        {"as stored", {3, 2, false, JXL_ORIENT_IDENTITY, 1, placeColor}, {3, 2},
         [](int x, int y) { return QPoint(x, y); }},
        // A phone's portrait photo: stored sideways, shown turned a quarter clockwise.
        {"orientation 6", {3, 2, false, JXL_ORIENT_ROTATE_90_CW, 1, placeColor}, {2, 3},
         [](int x, int y) { return QPoint(y, 1 - x); }},
        {"mirrored", {3, 2, false, JXL_ORIENT_FLIP_HORIZONTAL, 1, placeColor}, {3, 2},
         [](int x, int y) { return QPoint(2 - x, y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write("picture.jxl", encodeJxl(c.shape));
        EXPECT_EQ(ImageDecoder::imageCount(QString::fromStdString(path.string())), 1);
        const std::optional<QImage> image =
            ImageDecoder::decodeStill(QString::fromStdString(path.string()));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), c.shown);
        EXPECT_TRUE(image->colorSpace().isValid());
        for (int y = 0; y < c.shown.height(); ++y) {
            for (int x = 0; x < c.shown.width(); ++x) {
                const QPoint stored = c.from(x, y);
                EXPECT_EQ(image->pixel(x, y), placeColor(stored.x(), stored.y()).rgb())
                    << x << "," << y;
            }
        }
    }
}

TEST_F(FormatDecoders, HdrJpegXlIsMappedToSdrInItsOwnPrimaries) {
    struct Case {
        const char* name;
        JxlTransferFunction transfer;
        QColor expected;  // of (64, 148, 200); see AVIF's cases
        int transferCode;
    };
    const Case cases[] = {{"PQ", JXL_TRANSFER_FUNCTION_PQ, QColor(44, 191, 255), 16},
                          {"HLG", JXL_TRANSFER_FUNCTION_HLG, QColor(60, 144, 201), 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JxlPicture shape{2, 2, false, JXL_ORIENT_IDENTITY, 1,
                         [](int, int, int) { return QColor(64, 148, 200); }};
        shape.colour = [&c](JxlColorEncoding& colour) {
            colour.primaries = JXL_PRIMARIES_2100;
            colour.transfer_function = c.transfer;
        };
        const auto path = write("hdr.jxl", encodeJxl(shape));
        const std::optional<QImage> image =
            ImageDecoder::decodeStill(QString::fromStdString(path.string()));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelColor(1, 1), c.expected);
        EXPECT_EQ(image->colorSpace(), codedColourSpace(9, c.transferCode));
    }
}

TEST_F(FormatDecoders, JpegXlIsReducedByAreaAndKeepsItsAlpha) {
    // 2 x 2 blocks of one colour each, half of them half transparent.
    const JxlPicture shape{8, 4, true, JXL_ORIENT_IDENTITY, 1, [](int x, int y, int) {
                           return QColor(x / 2 * 60, y / 2 * 200, 100, (x / 2) % 2 ? 128 : 255);
                       }};
    const auto path = write("alpha.jxl", encodeJxl(shape));
    const std::optional<QImage> image =
        ImageDecoder::decodeStill(QString::fromStdString(path.string()), QSize(4, 2));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(4, 2));
    EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
    const auto premultiplied = [](int value, int alpha) { return (value * alpha + 127) / 255; };
    for (int y = 0; y < 2; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        for (int x = 0; x < 4; ++x) {
            const int alpha = x % 2 ? 128 : 255;
            EXPECT_EQ(row[x], qRgba(premultiplied(x * 60, alpha), premultiplied(y * 200, alpha),
                                    premultiplied(100, alpha), alpha))
                << x << "," << y;
        }
    }
}

TEST_F(FormatDecoders, JpegXlThatAnimatesOrIsDamagedIsRefused) {
    const JxlPicture still{4, 4, false, JXL_ORIENT_IDENTITY, 1, placeColor};
    const std::string bytes = encodeJxl(still);
    JxlPicture animated = still;
    animated.frames = 2;
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::int64_t> count;
    } cases[] = {
        {"two frames", encodeJxl(animated), 2},
        // The header is whole, so the count reads; the pixels do not.
        {"cut short", bytes.substr(0, bytes.size() / 2), 1},
        {"only the signature", bytes.substr(0, 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromStdString(write("x.jxl", c.bytes).string());
        EXPECT_EQ(ImageDecoder::imageCount(path), c.count);
        EXPECT_FALSE(ImageDecoder::decodeStill(path));
    }
}

TEST_F(FormatDecoders, WebpPixelsComeOutExactUprightAndReduced) {
    const auto place = [](int x, int y) { return placeColor(x, y); };
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<QSize> cover;
        QSize shown;
        std::function<QColor(int x, int y)> expected;
    };
    const auto blocks = [](int x, int y) { return QColor(x / 2 * 60, y / 2 * 200, 100); };
    const Case cases[] = {
        {"as stored", encodeWebp(3, 2, place), std::nullopt, {3, 2}, place},
        // GNOME shows it upright, as it shows a JPEG with the same EXIF block.
        {"EXIF orientation 6", encodeWebp(3, 2, place, 6), std::nullopt, {2, 3},
         [](int x, int y) { return placeColor(y, 1 - x); }},
        {"EXIF orientation 3", encodeWebp(3, 2, place, 3), std::nullopt, {3, 2},
         [](int x, int y) { return placeColor(2 - x, 1 - y); }},
        {"halved while decoding", encodeWebp(8, 4, blocks), QSize(4, 2), {4, 2},
         [](int x, int y) { return QColor(x * 60, y * 200, 100); }},
        {"an animation of one frame", encodeWebp(3, 2, place, 0, 1), std::nullopt, {3, 2}, place},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromStdString(write("picture.webp", c.bytes).string());
        EXPECT_EQ(ImageDecoder::imageCount(path), 1);
        const std::optional<QImage> image = ImageDecoder::decodeStill(path, c.cover);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), c.shown);
        EXPECT_EQ(image->colorSpace(), QColorSpace(QColorSpace::SRgb));
        for (int y = 0; y < c.shown.height(); ++y) {
            for (int x = 0; x < c.shown.width(); ++x) {
                EXPECT_EQ(image->pixel(x, y), c.expected(x, y).rgb()) << x << "," << y;
            }
        }
    }
}

TEST_F(FormatDecoders, WebpThatAnimatesOrIsDamagedIsRefused) {
    const std::string still = encodeWebp(4, 4, [](int x, int y) { return placeColor(x, y); });
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::int64_t> count;
    } cases[] = {
        {"two frames", encodeWebp(4, 4, [](int, int) { return QColor(1, 2, 3); }, 0, 2), 2},
        {"cut short", still.substr(0, still.size() - 8), 1},
        {"only the header", still.substr(0, 12), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromStdString(write("x.webp", c.bytes).string());
        EXPECT_EQ(ImageDecoder::imageCount(path), c.count);
        EXPECT_FALSE(ImageDecoder::decodeStill(path));
    }
}

bool near(QRgb pixel, QColor expected, int tolerance = 8) {
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// Transparency (a grey HEVC picture of its own) and depths above 8 bits take their own paths
// through our HEVC decoder.
TEST_F(FormatDecoders, HeicComesOutUprightAndReducedWithItsAlphaAndDepth) {
    const QColor reddish(200, 40, 40);
    const QColor bluish(40, 40, 200);
    struct Case {
        const char* name;
        heif_orientation orientation;
        std::optional<QSize> cover;
        QSize shown;
        // Where each half shows: the left one first.
        QPoint left;
        QPoint right;
        int depth = 8;
        std::optional<int> leftAlpha = {};
    };
    const Case cases[] = {
        {"as stored", heif_orientation_normal, std::nullopt, {64, 32}, {8, 16}, {56, 16}},
        // A phone's portrait photo: the stored left half shows on top.
        {"turned a quarter", heif_orientation_rotate_90_cw, std::nullopt, {32, 64}, {16, 8},
         {16, 56}},
        {"halved", heif_orientation_normal, QSize(32, 16), {32, 16}, {4, 8}, {28, 8}},
        {"left half transparent", heif_orientation_normal, std::nullopt, {64, 32}, {8, 16},
         {56, 16}, 8, 0},
        {"left half half transparent", heif_orientation_normal, std::nullopt, {64, 32}, {8, 16},
         {56, 16}, 8, 128},
        {"10 bits", heif_orientation_normal, std::nullopt, {64, 32}, {8, 16}, {56, 16}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto written = encodeHeic(temp.path() / "photo.heic", 64, 32, reddish, bluish,
                                        c.orientation, c.depth, c.leftAlpha);
        if (!written) {
            if (c.depth == 8 && !c.leftAlpha) {
                GTEST_SKIP() << "libheif has no HEVC encoder here";
            }
            std::cout << "libheif cannot encode this here: " << c.name << "\n";
            continue;
        }
        const QString path = QString::fromStdString(*written);
        EXPECT_EQ(ImageDecoder::imageCount(path), 1);
        const std::optional<QImage> image = ImageDecoder::decodeStill(path, c.cover);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), c.shown);
        const QRgb left = image->pixel(c.left);
        EXPECT_NEAR(qAlpha(left), c.leftAlpha.value_or(255), 8) << std::hex << left;
        if (!c.leftAlpha) {
            EXPECT_TRUE(near(left, reddish)) << std::hex << left;
        }
        EXPECT_TRUE(near(image->pixel(c.right), bluish)) << std::hex << image->pixel(c.right);
        EXPECT_EQ(qAlpha(image->pixel(c.right)), 255);
    }
    // Damaged: the header reads, the pictures do not.
    const auto written = encodeHeic(temp.path() / "photo.heic", 64, 32, reddish, bluish,
                                    heif_orientation_normal);
    ASSERT_TRUE(written);
    const std::string whole = readBytes(*written);
    const auto cut = write("cut.heic", whole.substr(0, whole.size() - 64));
    EXPECT_FALSE(ImageDecoder::decodeStill(QString::fromStdString(cut.string())));
}

TEST_F(FormatDecoders, AvifShowsItsCleanApertureTurnedAndMirroredAsTheFileSays) {
    const auto place = [](int x, int y) { return placeColor(x, y); };
    struct Case {
        const char* name;
        AvifPicture shape;
        QSize shown;
        std::function<QColor(int x, int y)> expected;
        QColorSpace space = QColorSpace(QColorSpace::SRgb);
    };
    const Case cases[] = {
        {"as stored", {3, 2, place}, {3, 2}, place},
        // 'irot' turns anticlockwise.
        {"irot 1", {3, 2, place, [](avifImage* i) {
             i->transformFlags |= AVIF_TRANSFORM_IROT;
             i->irot.angle = 1;
         }}, {2, 3}, [](int x, int y) { return placeColor(2 - y, x); }},
        {"imir left and right", {3, 2, place, [](avifImage* i) {
             i->transformFlags |= AVIF_TRANSFORM_IMIR;
#if AVIF_VERSION >= 1000000
             i->imir.axis = 1;
#else
             i->imir.mode = 1;
#endif
         }}, {3, 2}, [](int x, int y) { return placeColor(2 - x, y); }},
        {"clap: the middle 2 x 2 of 4 x 4", {4, 4, place, [](avifImage* i) {
             const avifCropRect rect{1, 1, 2, 2};
             avifDiagnostics diagnostics{};
             EXPECT_TRUE(avifCleanApertureBoxConvertCropRect(&i->clap, &rect, 4, 4,
                                                             AVIF_PIXEL_FORMAT_YUV444,
                                                             &diagnostics));
             i->transformFlags |= AVIF_TRANSFORM_CLAP;
         }}, {2, 2}, [](int x, int y) { return placeColor(x + 1, y + 1); }},
        {"Display P3 by its code points", {3, 2, place, [](avifImage* i) {
             i->colorPrimaries = AVIF_COLOR_PRIMARIES_SMPTE432;
             i->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
         }}, {3, 2}, place, QColorSpace(QColorSpace::DisplayP3)},
        {"Rec. 2020 by its code points", {3, 2, place, [](avifImage* i) {
             i->colorPrimaries = AVIF_COLOR_PRIMARIES_BT2020;
             i->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_BT2020_10BIT;
         }}, {3, 2}, place, codedColourSpace(9, 14)},
        // PQ: 5, 202 and 1347 cd/m² come out as shadow, reference white near 0.75 and the
        // clipped top; see the rule in coded_colour.h.
        {"PQ mapped to SDR", {3, 2, [](int, int) { return QColor(64, 148, 200); },
                              [](avifImage* i) {
             i->colorPrimaries = AVIF_COLOR_PRIMARIES_BT2020;
             i->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SMPTE2084;
         }}, {3, 2}, [](int, int) { return QColor(44, 191, 255); }, codedColourSpace(9, 16)},
        {"HLG mapped to SDR", {3, 2, [](int, int) { return QColor(64, 148, 200); },
                               [](avifImage* i) {
             i->colorPrimaries = AVIF_COLOR_PRIMARIES_BT2020;
             i->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_HLG;
         }}, {3, 2}, [](int, int) { return QColor(60, 144, 201); }, codedColourSpace(9, 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> bytes = encodeAvif(c.shape);
        if (!bytes) {
            GTEST_SKIP() << "libavif has no AV1 encoder here";
        }
        const QString path = QString::fromStdString(write("photo.avif", *bytes).string());
        EXPECT_EQ(ImageDecoder::imageCount(path), 1);
        const std::optional<QImage> image = ImageDecoder::decodeStill(path);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), c.shown);
        EXPECT_EQ(image->colorSpace(), c.space);
        for (int y = 0; y < c.shown.height(); ++y) {
            for (int x = 0; x < c.shown.width(); ++x) {
                EXPECT_EQ(image->pixel(x, y), c.expected(x, y).rgb()) << x << "," << y;
            }
        }
    }
    const std::optional<std::string> bytes = encodeAvif({3, 2, place});
    const auto cut = write("cut.avif", bytes->substr(0, bytes->size() - 4));
    EXPECT_FALSE(ImageDecoder::decodeStill(QString::fromStdString(cut.string())));
}

// Keeps the rows a decoder hands on, as a wallpaper drawn from them would get them.
class KeptRows : public PictureRows {
public:
    bool begin(QSize size, const QColorSpace& space) override {
        rows = QImage(size, QImage::Format_RGBA8888_Premultiplied);
        rows.setColorSpace(space);
        return true;
    }
    std::uint8_t* nextRow() override { return rows.scanLine(count); }
    void rowDone() override { ++count; }

    QImage rows;
    int count = 0;
};

TEST_F(FormatDecoders, UprightPicturesHandTheirRowsOnAndMakeTheSameWallpaper) {
    const auto shade = [](int x, int y) { return QColor(x * 2 % 256, y * 3 % 256, 90); };
    const auto p3 = [](avifImage* i) {
        i->colorPrimaries = AVIF_COLOR_PRIMARIES_SMPTE432;
        i->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
    };
    const auto turned = [p3](avifImage* i) {
        p3(i);
        i->transformFlags |= AVIF_TRANSFORM_IROT;
        i->irot.angle = 1;
    };
    const std::optional<std::string> heicPath =
        encodeHeic(temp.path() / "rows.heic", 90, 60, QColor(200, 40, 40), QColor(40, 40, 200),
                   heif_orientation_normal);
    const std::optional<std::string> heic =
        heicPath ? std::optional(readBytes(*heicPath)) : std::nullopt;
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        bool streams;
    };
    const Case cases[] = {
        {"JPEG XL", encodeJxl({90, 60, false, JXL_ORIENT_IDENTITY, 1,
                               [&](int x, int y, int) { return shade(x, y); }}),
         true},
        {"JPEG XL with alpha", encodeJxl({90, 60, true, JXL_ORIENT_IDENTITY, 1,
                                          [&](int x, int y, int) {
                                              QColor c = shade(x, y);
                                              c.setAlpha(x < 30 ? 100 : 255);
                                              return c;
                                          }}),
         true},
        {"AVIF in Display P3", encodeAvif({90, 60, shade, p3}), true},
        // Rows stored sideways cannot go anywhere before the picture is whole.
        {"AVIF turned", encodeAvif({60, 90, shade, turned}), false},
        {"HEIC", heic, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes) {
            std::cout << "no encoder here for " << c.name << "\n";
            continue;
        }
        const auto path = write("rows", *c.bytes);
        // A 40 x 24 display at scale 1: the picture is reduced to 40 x 27 and cropped.
        const WallpaperProcessingRequest request = makeRequest(path, 40, 24, 1, 4, 5);
        KeptRows kept;
        const ImageDecoder::Decoded decoded = ImageDecoder::decodeWithin(
            QString::fromStdString(path.string()), QSize(40, 24), 0, &kept);
        EXPECT_EQ(decoded.streamed, c.streams);
        EXPECT_EQ(kept.count, c.streams ? 27 : 0);
        EXPECT_EQ(decoded.image.has_value(), !c.streams);

        QByteArray whole;
        QBuffer wholeBuffer(&whole);
        wholeBuffer.open(QIODevice::WriteOnly);
        const Result<QImage, ProcessingFailure> canvas = drawWallpaper(request);
        ASSERT_TRUE(canvas.succeeded());
        ASSERT_TRUE(writeWallpaperPng(canvas.value(), wholeBuffer));
        QByteArray streamed;
        QBuffer streamedBuffer(&streamed);
        streamedBuffer.open(QIODevice::WriteOnly);
        EXPECT_FALSE(writeWallpaper(request, [&] { return &streamedBuffer; }));
        EXPECT_EQ(streamed, whole);
    }
}

}  // namespace
}  // namespace quillhaven
