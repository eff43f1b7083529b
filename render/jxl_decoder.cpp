// JPEG XL through libjxl, decoded on all cores by its thread-parallel runner. libjxl turns
// the picture upright itself (the orientation lives in the codestream) and answers the
// colour space of the pixels it hands out as an ICC profile.

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>
#include <jxl/version.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "render/coded_colour.h"
#include "render/format_decoders.h"

namespace quillhaven {

namespace {

QSize shownSize(const JxlBasicInfo& info) {
    const bool transposed = info.orientation >= JXL_ORIENT_TRANSPOSE;
    const std::uint32_t width = transposed ? info.ysize : info.xsize;
    const std::uint32_t height = transposed ? info.xsize : info.ysize;
    if (width == 0 || height == 0 || width > std::numeric_limits<int>::max() ||
        height > std::numeric_limits<int>::max()) {
        return {};
    }
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

JxlDecoderPtr decoderOver(const std::vector<std::uint8_t>& data, int events) {
    JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), data.data(), data.size()) != JXL_DEC_SUCCESS) {
        return nullptr;
    }
    JxlDecoderCloseInput(decoder.get());
    return decoder;
}

std::string dataProfile(const JxlDecoder* decoder) {
    std::size_t size = 0;
#if JPEGXL_NUMERIC_VERSION < JPEGXL_COMPUTE_NUMERIC_VERSION(0, 9, 0)
    const JxlPixelFormat* unused = nullptr;
#define QUILLHAVEN_JXL_FORMAT unused,
#else
#define QUILLHAVEN_JXL_FORMAT
#endif
    if (JxlDecoderGetICCProfileSize(decoder, QUILLHAVEN_JXL_FORMAT JXL_COLOR_PROFILE_TARGET_DATA,
                                    &size) != JXL_DEC_SUCCESS ||
        size == 0) {
        return {};
    }
    std::string profile(size, '\0');
    if (JxlDecoderGetColorAsICCProfile(decoder, QUILLHAVEN_JXL_FORMAT JXL_COLOR_PROFILE_TARGET_DATA,
                                       reinterpret_cast<std::uint8_t*>(profile.data()),
                                       size) != JXL_DEC_SUCCESS) {
        return {};
    }
#undef QUILLHAVEN_JXL_FORMAT
    return profile;
}

// An HDR picture's curve and primaries, as H.273 numbers them, when libjxl describes its
// colour by an encoding rather than only by an ICC profile.
struct HdrEncoding {
    HdrCurve curve = HdrCurve::none;
    int primaries = 1;
    int transfer = 2;
};

HdrEncoding hdrEncoding(const JxlDecoder* decoder) {
    JxlColorEncoding encoding{};
#if JPEGXL_NUMERIC_VERSION < JPEGXL_COMPUTE_NUMERIC_VERSION(0, 9, 0)
    if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                           &encoding) != JXL_DEC_SUCCESS) {
#else
    if (JxlDecoderGetColorAsEncodedProfile(decoder, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) !=
        JXL_DEC_SUCCESS) {
#endif
        return {};
    }
    const int transfer = static_cast<int>(encoding.transfer_function);
    // libjxl's numbers are H.273's, except that P3 is told apart by its white point.
    int primaries = static_cast<int>(encoding.primaries);
    if (encoding.primaries == JXL_PRIMARIES_P3 && encoding.white_point == JXL_WHITE_POINT_D65) {
        primaries = 12;
    }
    return {hdrCurveOf(transfer), primaries, transfer};
}

// Packed RGB rows, made opaque RGBA one row at a time on their way to the reducer.
Reduction reduceRgb(const std::uint8_t* pixels, QSize full, QSize size, PictureRows* rows,
                    const QColorSpace& space) {
    RgbaReducer reducer(full.width(), full.height(), size, RgbaAlpha::opaque, rows, space);
    if (reducer.null()) {
        return {};
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(full.width()) * 4, 0xff);
    for (int y = 0; y < full.height(); ++y) {
        const std::uint8_t* source = pixels + std::ptrdiff_t{full.width()} * 3 * y;
        for (int x = 0; x < full.width(); ++x) {
            std::memcpy(&row[static_cast<std::size_t>(x) * 4], source + x * 3, 3);
        }
        reducer.addRow(row.data());
    }
    return Reduction::of(reducer);
}

std::optional<PictureHeader> readJxlHeader(const std::vector<std::uint8_t>& data) {
    JxlDecoderPtr decoder = decoderOver(data, JXL_DEC_BASIC_INFO | JXL_DEC_FRAME);
    if (!decoder) {
        return std::nullopt;
    }
    PictureHeader header;
    int frames = 0;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
            case JXL_DEC_BASIC_INFO: {
                JxlBasicInfo info{};
                if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
                    return std::nullopt;
                }
                header.size = shownSize(info);
                if (header.size.isEmpty()) {
                    return std::nullopt;
                }
                if (!info.have_animation) {
                    return header;
                }
                break;
            }
            case JXL_DEC_FRAME:
                // An animation of a single frame shows as a still picture.
                if (++frames > 1) {
                    header.animated = true;
                    return header;
                }
                break;
            case JXL_DEC_SUCCESS:
                return frames == 1 ? std::optional(header) : std::nullopt;
            default:
                return std::nullopt;
        }
    }
}

ReducedDecode decodeJxl(const std::vector<std::uint8_t>& data, QSize size, qint64 maxPixels,
                        PictureRows* rows) {
    const ReducedDecode unreadable{ReducedDecode::Outcome::unreadable, {}};
    JxlDecoderPtr decoder =
        decoderOver(data, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
    JxlThreadParallelRunnerPtr runner =
        JxlThreadParallelRunnerMake(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
    if (!decoder || !runner ||
        JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get()) !=
            JXL_DEC_SUCCESS) {
        return unreadable;
    }
    JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QSize full;
    bool hasAlpha = false;
    std::string profile;
    HdrEncoding hdr;
    std::vector<std::uint8_t> pixels;
    for (bool done = false; !done;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
            case JXL_DEC_BASIC_INFO: {
                JxlBasicInfo info{};
                if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
                    return unreadable;
                }
                full = shownSize(info);
                if (full.isEmpty() ||
                    std::int64_t{full.width()} * full.height() > maxPixels ||
                    size.width() > full.width() || size.height() > full.height()) {
                    return unreadable;
                }
                hasAlpha = info.alpha_bits > 0;
                break;
            }
            case JXL_DEC_COLOR_ENCODING:
                profile = dataProfile(decoder.get());
                hdr = hdrEncoding(decoder.get());
                // An HDR picture comes at 16 bits, mapped to SDR by the rule in
                // coded_colour.h.
                if (hdr.curve != HdrCurve::none) {
                    format.data_type = JXL_TYPE_UINT16;
                }
                break;
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                // An opaque SDR picture comes without the alpha libjxl would add: a quarter
                // less memory for the one buffer that holds the whole picture.
                if (!hasAlpha && hdr.curve == HdrCurve::none) {
                    format.num_channels = 3;
                }
                std::size_t bytes = 0;
                if (JxlDecoderImageOutBufferSize(decoder.get(), &format, &bytes) !=
                        JXL_DEC_SUCCESS ||
                    bytes != static_cast<std::size_t>(full.width()) * full.height() *
                                 format.num_channels *
                                 (hdr.curve != HdrCurve::none ? 2 : 1)) {
                    return unreadable;
                }
                pixels.resize(bytes);
                if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.data(), bytes) !=
                    JXL_DEC_SUCCESS) {
                    return unreadable;
                }
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                // The first frame is the picture; an animation was refused before.
                done = true;
                break;
            default:
                return unreadable;
        }
    }
    // libjxl's own state goes before the reduced picture is made.
    decoder.reset();
    runner.reset();
    std::ptrdiff_t stride = std::ptrdiff_t{full.width()} * 4;
    QColorSpace space = colourSpaceOf(profile, false);
    if (hdr.curve != HdrCurve::none) {
        const std::vector<std::uint8_t> table = hdrToSdrTable(hdr.curve, 16);
        stride *= 2;
        for (int y = 0; y < full.height(); ++y) {
            mapRowToSdr(pixels.data() + stride * y, static_cast<std::size_t>(full.width()), table);
        }
        space = codedColourSpace(hdr.primaries, hdr.transfer);
    }
    Reduction reduced = format.num_channels == 3
                            ? reduceRgb(pixels.data(), full, size, rows, space)
                            : reduceRgba(pixels.data(), stride, QRect(QPoint(), full), size,
                                         hasAlpha ? RgbaAlpha::straight : RgbaAlpha::opaque,
                                         rows, space);
    return std::move(reduced).decoded(space);
}

}  // namespace

const FormatDecoder jpegXlFormat{readJxlHeader, decodeJxl, false, "JPEG XL"};

}  // namespace quillhaven
