#include "render/hevc_decoder.h"

#include <libheif/heif.h>

// Registered only with the libheif it was tried with (before 1.16; Debian 12 has 1.15).
// libheif 1.21 and later refuse a decoder of plugin API 1 when it is about to decode ("needs
// to be at least version 5") instead of falling back to their own, so every HEIC would fail;
// 1.16 to 1.20 are untried. There libheif's own decoder stays.
#if defined(QUILLHAVEN_HAVE_LIBDE265) && LIBHEIF_NUMERIC_VERSION < ((1 << 24) | (16 << 16))

#include <libde265/de265.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

namespace quillhaven {

namespace {

// Above libheif's own HEVC decoder (100), so libheif picks this one.
constexpr int pluginPriority = 150;
// Beyond four, a picture's rows of blocks rarely keep more workers busy.
constexpr unsigned maxWorkers = 4;

heif_error ok() { return {heif_error_Ok, heif_suberror_Unspecified, "Success"}; }
heif_error damaged(const char* message) {
    return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}

const char* pluginName() { return "Quillhaven's libde265 HEVC decoder"; }

int supportedFormat(heif_compression_format format) {
    return format == heif_compression_HEVC ? pluginPriority : 0;
}

heif_error newDecoder(void** decoder) {
    de265_decoder_context* context = de265_new_decoder();
    if (context == nullptr) {
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "libde265"};
    }
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, maxWorkers);
    de265_start_worker_threads(context, static_cast<int>(workers));
    *decoder = context;
    return ok();
}

void freeDecoder(void* decoder) { de265_free_decoder(static_cast<de265_decoder_context*>(decoder)); }

// libheif hands over the stream as NAL units, each after a four-byte big-endian length.
heif_error pushData(void* decoder, const void* data, size_t size) {
    auto* context = static_cast<de265_decoder_context*>(decoder);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    size_t at = 0;
    while (at < size) {
        if (size - at < 4) {
            return damaged("HEVC data ends inside a NAL length");
        }
        const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) |
                                     (std::uint32_t{bytes[at + 1]} << 16) |
                                     (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        at += 4;
        if (length > size - at) {
            return damaged("HEVC NAL unit longer than its data");
        }
        if (de265_push_NAL(context, bytes + at, static_cast<int>(length), 0, nullptr) != DE265_OK) {
            return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "libde265"};
        }
        at += length;
    }
    return ok();
}

// Copies a decoded picture into a new heif_image: its planes as they are, Y'CbCr (or grey,
// for a monochrome stream such as an alpha plane's), at the stream's depth.
heif_error copyPicture(const de265_image* picture, heif_image** out) {
    const de265_chroma chroma = de265_get_chroma_format(picture);
    const bool grey = chroma == de265_chroma_mono;
    const int planes = grey ? 1 : 3;
    const int depth = de265_get_bits_per_pixel(picture, 0);
    if (depth < 8 || depth > 16) {
        return damaged("HEVC picture of an unsupported depth");
    }
    heif_image* image = nullptr;
    heif_error error =
        heif_image_create(de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
                          grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                          static_cast<heif_chroma>(chroma), &image);
    if (error.code != heif_error_Ok) {
        return error;
    }
    static constexpr heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < planes; ++c) {
        const int width = de265_get_image_width(picture, c);
        const int height = de265_get_image_height(picture, c);
        int sourceStride = 0;
        const std::uint8_t* source = de265_get_image_plane(picture, c, &sourceStride);
        if (de265_get_bits_per_pixel(picture, c) != depth || width <= 0 || height <= 0 ||
            source == nullptr) {
            heif_image_release(image);
            return damaged("HEVC picture with planes of different depths or no size");
        }
        error = heif_image_add_plane(image, channels[c], width, height, depth);
        int stride = 0;
        std::uint8_t* target =
            error.code == heif_error_Ok ? heif_image_get_plane(image, channels[c], &stride) : nullptr;
        if (target == nullptr) {
            heif_image_release(image);
            return error.code != heif_error_Ok ? error : damaged("HEVC plane not allocated");
        }
        const size_t rowBytes = static_cast<size_t>(width) * (depth > 8 ? 2 : 1);
        for (int y = 0; y < height; ++y) {
            std::memcpy(target + static_cast<std::ptrdiff_t>(y) * stride,
                        source + static_cast<std::ptrdiff_t>(y) * sourceStride, rowBytes);
        }
    }
    *out = image;
    return ok();
}

// An item holds one picture; the first the stream gives is it.
heif_error decodeImage(void* decoder, heif_image** out) {
    auto* context = static_cast<de265_decoder_context*>(decoder);
    *out = nullptr;
    if (de265_flush_data(context) != DE265_OK) {
        return damaged("libde265 could not take the HEVC data");
    }
    int more = 1;
    while (more != 0) {
        more = 0;
        const de265_error error = de265_decode(context, &more);
        if (error != DE265_OK && error != DE265_ERROR_WAITING_FOR_INPUT_DATA) {
            return damaged(de265_get_error_text(error));
        }
        if (const de265_image* picture = de265_get_next_picture(context)) {
            const heif_error copied = copyPicture(picture, out);
            de265_release_next_picture(context);
            return copied;
        }
    }
    return damaged("HEVC data holds no picture");
}

heif_decoder_plugin makePlugin() {
    heif_decoder_plugin plugin{};
    plugin.plugin_api_version = 1;
    plugin.get_plugin_name = pluginName;
    plugin.does_support_format = supportedFormat;
    plugin.new_decoder = newDecoder;
    plugin.free_decoder = freeDecoder;
    plugin.push_data = pushData;
    plugin.decode_image = decodeImage;
    return plugin;
}

const heif_decoder_plugin plugin = makePlugin();

}  // namespace

void useThreadedHevcDecoder() {
    static std::once_flag registered;
    std::call_once(registered, [] { heif_register_decoder_plugin(&plugin); });
}

}  // namespace quillhaven

#else

namespace quillhaven {

void useThreadedHevcDecoder() {}

}  // namespace quillhaven

#endif
