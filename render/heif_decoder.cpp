// HEIF and HEIC through libheif: the primary image, which is what every viewer shows of a
// file holding several, with its rotation, mirroring and crop applied once by libheif, and
// grid images put together by it. The pixels are reduced by area averaging and tagged
// with the file's ICC profile.

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/coded_colour.h"
#include "render/format_decoders.h"
#include "render/heif_items.h"
#include "render/image_decoder.h"
#include "render/hevc_decoder.h"
#include "render/ycbcr_rows.h"

namespace quillhaven {

namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// The file read into a context with its primary image's handle; the context keeps pointers
// into `data`, which must outlive it.
struct HeifFile {
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleRelease> primary;
};

// None for a damaged file, and for one whose items would lead libheif into an assertion.
std::optional<HeifFile> openHeif(const std::vector<std::uint8_t>& data,
                                 qint64 maxPixels = ImageDecoder::maxSourcePixels) {
    if (!heifItemsSound(data.data(), data.size(), maxPixels)) {
        return std::nullopt;
    }
    HeifFile file;
    file.context.reset(heif_context_alloc());
    if (!file.context ||
        heif_context_read_from_memory_without_copy(file.context.get(), data.data(), data.size(),
                                                   nullptr)
                .code != heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(file.context.get(), &handle).code !=
        heif_error_Ok) {
        return std::nullopt;
    }
    file.primary.reset(handle);
    return file;
}

// The size shown: libheif answers it with the file's rotation and crop applied.
QSize shownSize(const heif_image_handle* handle) {
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    return width > 0 && height > 0 ? QSize(width, height) : QSize();
}

std::string iccProfile(const heif_image_handle* handle) {
    if (heif_image_handle_get_color_profile_type(handle) != heif_color_profile_type_prof &&
        heif_image_handle_get_color_profile_type(handle) != heif_color_profile_type_rICC) {
        return {};
    }
    std::string profile(heif_image_handle_get_raw_color_profile_size(handle), '\0');
    if (profile.empty() ||
        heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) {
        return {};
    }
    return profile;
}

// The code points of a colour the file names without an ICC profile ('nclx'); 2 stands for
// unspecified. The HEVC stream's own may name them when the file does not.
struct CodePoints {
    int primaries = 2;
    int transfer = 2;
};

CodePoints codePoints(const heif_image_handle* handle, const heif_image* decoded) {
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok &&
        (decoded == nullptr ||
         heif_image_get_nclx_color_profile(decoded, &nclx).code != heif_error_Ok)) {
        return {};
    }
    const CodePoints points{static_cast<int>(nclx->color_primaries),
                            static_cast<int>(nclx->transfer_characteristics)};
    heif_nclx_color_profile_free(nclx);
    return points;
}

std::optional<PictureHeader> readHeifHeader(const std::vector<std::uint8_t>& data) {
    const std::optional<HeifFile> heif = openHeif(data);
    if (!heif) {
        return std::nullopt;
    }
    const QSize size = shownSize(heif->primary.get());
    return size.isEmpty() ? std::nullopt : std::optional(PictureHeader{size, false});
}

// The picture as libheif decodes it, before any conversion; its colour and layout are
// the caller's to check.
using HeifImage = std::unique_ptr<heif_image, ImageRelease>;

struct Decoded {
    HeifImage image;
    heif_error error{heif_error_Ok, heif_suberror_Unspecified, ""};
};

Decoded decodeAs(const heif_image_handle* handle, heif_colorspace space, heif_chroma chroma,
                 bool toEightBits) {
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) {
        return {nullptr, {heif_error_Memory_allocation_error, heif_suberror_Unspecified, ""}};
    }
    options->convert_hdr_to_8bit = toEightBits ? 1 : 0;
    heif_image* image = nullptr;
    const heif_error error = heif_decode_image(handle, &image, space, chroma, options.get());
    return {HeifImage(error.code == heif_error_Ok ? image : nullptr), error};
}

// An interleaved RGBA picture, 8 bits a sample or 16 for an HDR one that `curve` maps to
// SDR in place, reduced.
Reduction reducedFromRgb(heif_image* image, QSize full, QSize size, bool hasAlpha,
                         HdrCurve curve, PictureRows* rows, const QColorSpace& space) {
    int stride = 0;
    std::uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const bool hdr = curve != HdrCurve::none;
    if (pixels == nullptr || heif_image_get_width(image, heif_channel_interleaved) != full.width() ||
        heif_image_get_height(image, heif_channel_interleaved) != full.height() ||
        stride < full.width() * (hdr ? 8 : 4)) {
        return {};
    }
    if (hdr) {
        // libheif's 16-bit samples are little-endian, as the machines this runs on are.
        const std::vector<std::uint8_t> table =
            hdrToSdrTable(curve, heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved));
        for (int y = 0; y < full.height(); ++y) {
            mapRowToSdr(pixels + std::ptrdiff_t{stride} * y, static_cast<std::size_t>(full.width()),
                        table);
        }
    }
    return reduceRgba(pixels, stride, QRect(QPoint(), full), size,
                      hasAlpha ? RgbaAlpha::straight : RgbaAlpha::opaque, rows, space);
}

// An 8-bit Y'CbCr or grey picture reduced as its rows are turned into RGB, so that it never
// exists as RGB at full size; nothing for a layout or matrix this does not take.
Reduction reducedFromPlanes(const heif_image* image, QSize full, QSize size, PictureRows* rows,
                            const QColorSpace& colourSpace) {
    const heif_colorspace space = heif_image_get_colorspace(image);
    const heif_chroma chroma = heif_image_get_chroma_format(image);
    YCbCrPlanes planes;
    planes.luma = heif_image_get_plane_readonly(image, heif_channel_Y, &planes.lumaStride);
    if (planes.luma == nullptr || heif_image_get_bits_per_pixel_range(image, heif_channel_Y) != 8 ||
        heif_image_get_width(image, heif_channel_Y) != full.width() ||
        heif_image_get_height(image, heif_channel_Y) != full.height()) {
        return {};
    }
    int matrix = 2;
    bool fullRange = true;  // libheif's reading of a file that does not say
    if (space == heif_colorspace_YCbCr) {
        if (chroma != heif_chroma_420 && chroma != heif_chroma_422 && chroma != heif_chroma_444) {
            return {};
        }
        planes.chromaShiftX = chroma == heif_chroma_444 ? 0 : 1;
        planes.chromaShiftY = chroma == heif_chroma_420 ? 1 : 0;
        int redStride = 0;
        planes.blue = heif_image_get_plane_readonly(image, heif_channel_Cb, &planes.chromaStride);
        planes.red = heif_image_get_plane_readonly(image, heif_channel_Cr, &redStride);
        const int chromaWidth = (full.width() + planes.chromaShiftX) >> planes.chromaShiftX;
        const int chromaHeight = (full.height() + planes.chromaShiftY) >> planes.chromaShiftY;
        if (!planes.blue || !planes.red || redStride != planes.chromaStride ||
            heif_image_get_bits_per_pixel_range(image, heif_channel_Cb) != 8 ||
            heif_image_get_width(image, heif_channel_Cb) < chromaWidth ||
            heif_image_get_height(image, heif_channel_Cb) < chromaHeight ||
            heif_image_get_width(image, heif_channel_Cr) < chromaWidth ||
            heif_image_get_height(image, heif_channel_Cr) < chromaHeight) {
            return {};
        }
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok) {
            matrix = static_cast<int>(nclx->matrix_coefficients);
            fullRange = nclx->full_range_flag != 0;
            heif_nclx_color_profile_free(nclx);
        }
    } else if (space != heif_colorspace_monochrome) {
        return {};
    }
    const std::optional<YCbCrToRgb> conversion = YCbCrToRgb::forMatrix(matrix, fullRange);
    if (!conversion) {
        return {};
    }
    RgbaReducer reducer(full.width(), full.height(), size, RgbaAlpha::opaque, rows, colourSpace);
    if (reducer.null()) {
        return {};
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(full.width()) * 4);
    for (int y = 0; y < full.height(); ++y) {
        conversion->convertRow(planes, y, full.width(), row.data());
        reducer.addRow(row.data());
    }
    return Reduction::of(reducer);
}

// The file's ICC profile, or else (and for HDR, which is mapped to SDR on the way) the
// primaries and transfer it names.
QColorSpace colourSpaceOf(const heif_image_handle* handle, const heif_image* decoded, bool hdr) {
    const std::string profile = hdr ? std::string() : iccProfile(handle);
    if (!profile.empty()) {
        return quillhaven::colourSpaceOf(profile, false);
    }
    const CodePoints points = codePoints(handle, decoded);
    return codedColourSpace(points.primaries, points.transfer);
}

ReducedDecode decodeHeif(const std::vector<std::uint8_t>& data, QSize size, qint64 maxPixels,
                         PictureRows* rows) {
    const ReducedDecode unreadable{ReducedDecode::Outcome::unreadable, {}};
    const std::optional<HeifFile> heif = openHeif(data, maxPixels);
    if (!heif) {
        return unreadable;
    }
    const heif_image_handle* handle = heif->primary.get();
    const QSize full = shownSize(handle);
    useThreadedHevcDecoder();
    if (full.isEmpty() || std::int64_t{full.width()} * full.height() > maxPixels ||
        size.width() > full.width() || size.height() > full.height()) {
        return unreadable;
    }
    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const HdrCurve curve = hdrCurveOf(codePoints(handle, nullptr).transfer);
    const bool hdr = curve != HdrCurve::none;
    // An opaque 8-bit picture is taken as decoded and turned into RGB row by row. The rest,
    // or one whose planes are laid out otherwise, libheif turns into RGB whole; an HDR picture
    // then comes at its full depth, mapped to SDR by the rule in coded_colour.h.
    Reduction reduced;
    QColorSpace space;
    Decoded decoded;
    if (!hasAlpha && !hdr && heif_image_handle_get_luma_bits_per_pixel(handle) == 8) {
        // 4:2:0, as cameras and phones store it; libheif hands out RGB unless asked so.
        decoded = decodeAs(handle, heif_colorspace_YCbCr, heif_chroma_420, true);
        if (decoded.image) {
            space = colourSpaceOf(handle, decoded.image.get(), hdr);
            reduced = reducedFromPlanes(decoded.image.get(), full, size, rows, space);
        }
    }
    const bool reducedAlready = reduced.ok || reduced.streamed;
    if (!reducedAlready && decoded.error.code == heif_error_Ok) {
        decoded.image.reset();
        decoded = decodeAs(handle, heif_colorspace_RGB,
                           hdr ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RGBA,
                           !hdr);
    }
    const heif_error& error = decoded.error;
    if (error.code != heif_error_Ok) {
        // Distributions ship libheif's HEVC and AV1 decoders as separate plugins.
        if (error.code == heif_error_Unsupported_feature &&
            error.subcode == heif_suberror_Unsupported_codec) {
            return {ReducedDecode::Outcome::noDecoder, {}};
        }
        return unreadable;
    }
    if (!reducedAlready) {
        space = colourSpaceOf(handle, decoded.image.get(), hdr);
        reduced = reducedFromRgb(decoded.image.get(), full, size, hasAlpha,
                                 hdr ? curve : HdrCurve::none, rows, space);
    }
    return std::move(reduced).decoded(space);
}

}  // namespace

const FormatDecoder heifFormat{readHeifHeader, decodeHeif, false, "HEIF"};

}  // namespace quillhaven
