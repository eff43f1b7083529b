// WebP through libwebp: decoded straight at the reduced size by libwebp's own scaler, so the
// full picture never exists in memory, then turned upright as its EXIF chunk says (as GNOME
// shows it) and tagged with its ICC chunk, or sRGB, which WebP means without one.

#include <webp/decode.h>
#include <webp/demux.h>

#include <QtEndian>

#include <cstdint>
#include <string>
#include <vector>

#include "render/format_decoders.h"
#include "render/orientation.h"

namespace quillhaven {

namespace {

struct WebpInfo {
    QSize stored;
    bool animated = false;
    bool alpha = false;
    QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;
    std::string iccProfile;
};

QByteArray chunkBytes(WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
        return {};
    }
    QByteArray bytes(reinterpret_cast<const char*>(chunk.chunk.bytes),
                     static_cast<qsizetype>(chunk.chunk.size));
    WebPDemuxReleaseChunkIterator(&chunk);
    return bytes;
}

std::optional<WebpInfo> inspect(const std::vector<std::uint8_t>& data) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK ||
        features.width <= 0 || features.height <= 0) {
        return std::nullopt;
    }
    WebpInfo info;
    info.stored = QSize(features.width, features.height);
    info.animated = features.has_animation != 0;
    info.alpha = features.has_alpha != 0;
    const WebPData whole{data.data(), data.size()};
    if (WebPDemuxer* demux = WebPDemux(&whole)) {
        const std::uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
        // An animation of a single frame shows as a still picture.
        if (info.animated) {
            info.animated = WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT) > 1;
        }
        if (flags & EXIF_FLAG) {
            info.orientation = exifOrientation(chunkBytes(demux, "EXIF"));
        }
        if (flags & ICCP_FLAG) {
            info.iccProfile = chunkBytes(demux, "ICCP").toStdString();
        }
        WebPDemuxDelete(demux);
    }
    return info;
}

bool quarterTurned(QImageIOHandler::Transformations orientation) {
    return orientation & QImageIOHandler::TransformationRotate90;
}

std::optional<PictureHeader> readWebpHeader(const std::vector<std::uint8_t>& data) {
    const std::optional<WebpInfo> info = inspect(data);
    if (!info) {
        return std::nullopt;
    }
    return PictureHeader{quarterTurned(info->orientation) ? info->stored.transposed()
                                                          : info->stored,
                         info->animated};
}

// libwebp scales while it decodes, into the reduced picture itself: there are no rows to hand
// on.
ReducedDecode decodeWebp(const std::vector<std::uint8_t>& data, QSize size, qint64 maxPixels,
                         PictureRows*) {
    const ReducedDecode unreadable{ReducedDecode::Outcome::unreadable, {}};
    const std::optional<WebpInfo> info = inspect(data);
    if (!info || info->animated ||
        std::int64_t{info->stored.width()} * info->stored.height() > maxPixels) {
        return unreadable;
    }
    const QSize target = quarterTurned(info->orientation) ? size.transposed() : size;
    if (target.isEmpty() || target.width() > info->stored.width() ||
        target.height() > info->stored.height()) {
        return unreadable;
    }
    QImage image(target, info->alpha ? QImage::Format_ARGB32_Premultiplied
                                     : QImage::Format_RGB32);
    if (image.isNull()) {
        return unreadable;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return unreadable;
    }
    if (target != info->stored) {
        config.options.use_scaling = 1;
        config.options.scaled_width = target.width();
        config.options.scaled_height = target.height();
    }
    // QImage's 32-bit pixels are 0xAARRGGBB words; premultiplied where there is alpha.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    config.output.colorspace = info->alpha ? MODE_bgrA : MODE_BGRA;
#else
    config.output.colorspace = info->alpha ? MODE_Argb : MODE_ARGB;
#endif
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = static_cast<int>(image.bytesPerLine());
    config.output.u.RGBA.size = static_cast<std::size_t>(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        return unreadable;
    }
    return reducedPicture(oriented(std::move(image), info->orientation), info->iccProfile,
                          info->iccProfile.empty());
}

}  // namespace

const FormatDecoder webpFormat{readWebpHeader, decodeWebp, true, "WebP"};

}  // namespace quillhaven
