// AVIF through libavif and its AV1 decoder (dav1d where the distribution builds it so).
// libavif hands out the coded picture; its clean aperture, rotation and mirroring ('clap',
// 'irot', 'imir') are applied here, in that order, as the file format prescribes.

#include <avif/avif.h>

#include <QColorSpace>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "render/coded_colour.h"
#include "render/format_decoders.h"

namespace quillhaven {

namespace {

struct DecoderDestroy {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};
using AvifDecoderPtr = std::unique_ptr<avifDecoder, DecoderDestroy>;

// A parsed file; the decoder reads from `data`, which must outlive it.
AvifDecoderPtr parse(const std::vector<std::uint8_t>& data, qint64 maxPixels) {
    AvifDecoderPtr decoder(avifDecoderCreate());
    if (!decoder) {
        return nullptr;
    }
    decoder->maxThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // libavif refuses a limit above its own default.
    decoder->imageSizeLimit = static_cast<std::uint32_t>(
        std::min<qint64>(maxPixels, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    if (avifDecoderSetIOMemory(decoder.get(), data.data(), data.size()) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK) {
        return nullptr;
    }
    return decoder;
}

// The part of the coded picture that shows: the clean aperture, or all of it.
QRect shownRect(const avifImage* image) {
    const QRect all(0, 0, static_cast<int>(image->width), static_cast<int>(image->height));
    if (!(image->transformFlags & AVIF_TRANSFORM_CLAP)) {
        return all;
    }
    avifCropRect crop{};
    avifDiagnostics diagnostics{};
    if (!avifCropRectConvertCleanApertureBox(&crop, &image->clap, image->width, image->height,
                                             image->yuvFormat, &diagnostics)) {
        return all;
    }
    return QRect(static_cast<int>(crop.x), static_cast<int>(crop.y),
                 static_cast<int>(crop.width), static_cast<int>(crop.height)) & all;
}

int quarterTurns(const avifImage* image) {
    return (image->transformFlags & AVIF_TRANSFORM_IROT) ? image->irot.angle % 4 : 0;
}

std::optional<PictureHeader> readAvifHeader(const std::vector<std::uint8_t>& data) {
    const AvifDecoderPtr decoder = parse(data, AVIF_DEFAULT_IMAGE_SIZE_LIMIT);
    if (!decoder) {
        return std::nullopt;
    }
    const QRect shown = shownRect(decoder->image);
    if (shown.isEmpty()) {
        return std::nullopt;
    }
    return PictureHeader{quarterTurns(decoder->image) % 2 ? shown.size().transposed()
                                                          : shown.size(),
                         decoder->imageCount > 1};
}

using RgbPixels = std::unique_ptr<avifRGBImage, void (*)(avifRGBImage*)>;

// RGBA pixels for `view`, 8 bits a sample, or 16 for an HDR picture that is mapped to SDR.
bool allocateRgb(avifRGBImage& rgb, const avifImage* view, bool hdr, bool hasAlpha) {
    avifRGBImageSetDefaults(&rgb, view);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = hdr ? 16 : 8;
    rgb.alphaPremultiplied = hasAlpha ? AVIF_TRUE : AVIF_FALSE;
#if AVIF_VERSION >= 1000000
    return avifRGBImageAllocatePixels(&rgb) == AVIF_RESULT_OK && rgb.pixels != nullptr;
#else
    avifRGBImageAllocatePixels(&rgb);
    return rgb.pixels != nullptr;
#endif
}

// The shown part of the coded picture converted to RGB a band of rows at a time and
// reduced as the bands come, so that the whole picture never exists as RGB. An HDR picture
// is converted at 16 bits and each sample mapped to SDR in place.
Reduction reducedInBands(const avifImage* image, const QRect& shown, const QSize& target,
                            bool hasAlpha, PictureRows* rows, const QColorSpace& space) {
    constexpr int bandRows = 64;  // even, as chroma subsampling wants band edges
    const HdrCurve curve = hdrCurveOf(image->transferCharacteristics);
    const std::vector<std::uint8_t> toSdr =
        curve == HdrCurve::none ? std::vector<std::uint8_t>() : hdrToSdrTable(curve, 16);
    RgbaReducer reducer(shown.width(), shown.height(), target,
                        hasAlpha ? RgbaAlpha::premultiplied : RgbaAlpha::opaque, rows, space);
    const std::unique_ptr<avifImage, void (*)(avifImage*)> view(avifImageCreateEmpty(),
                                                                avifImageDestroy);
    avifRGBImage rgb{};
    RgbPixels pixels(nullptr, avifRGBImageFreePixels);
    if (reducer.null() || !view) {
        return {};
    }
    for (int top = shown.top(); top <= shown.bottom(); top += bandRows) {
        const avifCropRect band{static_cast<std::uint32_t>(shown.left()),
                                static_cast<std::uint32_t>(top),
                                static_cast<std::uint32_t>(shown.width()),
                                static_cast<std::uint32_t>(std::min(bandRows, shown.bottom() + 1 - top))};
        // A clean aperture at an odd offset of a subsampled picture cannot be viewed in
        // bands; nothing real is cropped so.
        if (avifImageSetViewRect(view.get(), image, &band) != AVIF_RESULT_OK) {
            return {};
        }
        if (!pixels) {
            if (!allocateRgb(rgb, view.get(), !toSdr.empty(), hasAlpha)) {
                return {};
            }
            pixels.reset(&rgb);
        }
        rgb.height = view->height;
        if (avifImageYUVToRGB(view.get(), &rgb) != AVIF_RESULT_OK) {
            return {};
        }
        for (std::uint32_t y = 0; y < rgb.height; ++y) {
            std::uint8_t* row = rgb.pixels + std::size_t{rgb.rowBytes} * y;
            if (!toSdr.empty()) {
                mapRowToSdr(row, rgb.width, toSdr);
            }
            reducer.addRow(row);
        }
    }
    return Reduction::of(reducer);
}

// The colour the file describes: its ICC profile, or else (and for HDR, which is mapped to
// SDR on the way) its coded primaries and transfer.
QColorSpace colourSpaceOf(const avifImage* image) {
    const std::string profile(reinterpret_cast<const char*>(image->icc.data), image->icc.size);
    if (profile.empty() || hdrCurveOf(image->transferCharacteristics) != HdrCurve::none) {
        return codedColourSpace(image->colorPrimaries, image->transferCharacteristics);
    }
    return quillhaven::colourSpaceOf(profile, false);
}

ReducedDecode decodeAvif(const std::vector<std::uint8_t>& data, QSize size, qint64 maxPixels,
                         PictureRows* rows) {
    const ReducedDecode unreadable{ReducedDecode::Outcome::unreadable, {}};
    const AvifDecoderPtr decoder = parse(data, maxPixels);
    if (!decoder || decoder->imageCount > 1) {
        return unreadable;
    }
    if (const avifResult result = avifDecoderNextImage(decoder.get()); result != AVIF_RESULT_OK) {
        return {result == AVIF_RESULT_NO_CODEC_AVAILABLE ? ReducedDecode::Outcome::noDecoder
                                                          : ReducedDecode::Outcome::unreadable,
                {}};
    }
    const avifImage* image = decoder->image;
    const QRect shown = shownRect(image);
    const int turns = quarterTurns(image);
    // Reduced as stored, turned afterwards.
    const QSize target = turns % 2 ? size.transposed() : size;
    if (shown.isEmpty() || target.isEmpty() || target.width() > shown.width() ||
        target.height() > shown.height()) {
        return unreadable;
    }
    const bool hasAlpha = image->alphaPlane != nullptr;
    const bool mirrored = (image->transformFlags & AVIF_TRANSFORM_IMIR) != 0;
    const QColorSpace space = colourSpaceOf(image);
    // Rows that are turned afterwards cannot go anywhere before the whole picture is there.
    Reduction reduced = reducedInBands(image, shown, target, hasAlpha,
                                       turns == 0 && !mirrored ? rows : nullptr, space);
    if (!reduced.ok || reduced.streamed) {
        return std::move(reduced).decoded(space);
    }
    QImage upright = std::move(reduced.image);
    if (turns != 0) {
        // 'irot' turns anticlockwise.
        upright = upright.transformed(QTransform().rotate(-90.0 * turns));
    }
    if (mirrored) {
#if AVIF_VERSION >= 1000000
        const bool leftRight = image->imir.axis == 1;
#else
        const bool leftRight = image->imir.mode == 1;
#endif
        upright = upright.transformed(leftRight ? QTransform(-1, 0, 0, 1, 0, 0)
                                                : QTransform(1, 0, 0, -1, 0, 0));
    }
    upright.setColorSpace(space);
    return {ReducedDecode::Outcome::decoded, std::move(upright)};
}

}  // namespace

const FormatDecoder avifFormat{readAvifHeader, decodeAvif, false, "AVIF"};

}  // namespace quillhaven
