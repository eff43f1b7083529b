// Each other monitor is drawn the way mutter draws a background (meta-background.c): its own
// pixels are filled with the colour or gradient, the picture is placed on them by the
// option, and that drawing is then stretched onto the monitor's part of the spanned picture,
// which mutter stretches back onto the monitor.

#include "render/span_composer.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "render/canvas_geometry.h"
#include "render/canvas_painter.h"
#include "render/image_decoder.h"
#include "render/png_writer.h"

namespace quillhaven {

namespace {

QColor rgb(std::uint32_t value) {
    return QColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

// A one-colour or two-pixel texture stretched over the frame with linear filtering: the
// gradient runs between the two pixels' centres and is flat beyond them.
void paintShading(QPainter& painter, const QRectF& frame, const SpanFill& fill) {
    if (fill.shading == Shading::solid) {
        painter.fillRect(frame, rgb(fill.primary));
        return;
    }
    const bool across = fill.shading == Shading::horizontal;
    const QPointF from = across ? QPointF(frame.width() / 4, 0) : QPointF(0, frame.height() / 4);
    const QPointF to =
        across ? QPointF(frame.width() * 3 / 4, 0) : QPointF(0, frame.height() * 3 / 4);
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, rgb(fill.primary));
    gradient.setColorAt(1, rgb(fill.secondary));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(frame, gradient);
}

// Where a scaled or zoomed picture lies on a frame, with mutter's integer steps.
QRectF proportionalArea(PictureStyle style, double frameWidth, double frameHeight, QSize picture) {
    const double xScale = frameWidth / picture.width();
    const double yScale = frameHeight / picture.height();
    const bool fitWidth = style == PictureStyle::scaled ? xScale < yScale : xScale > yScale;
    const int width = static_cast<int>(frameWidth);
    const int height = static_cast<int>(frameHeight);
    if (fitWidth) {
        const int shown = static_cast<int>(picture.height() * xScale);
        return QRectF(0, height / 2 - shown / 2, frameWidth, shown);
    }
    const int shown = static_cast<int>(picture.width() * yScale);
    return QRectF(width / 2 - shown / 2, 0, shown, frameHeight);
}

// A tiled picture is laid out in the layout's units, everything else on the monitor's own
// pixels.
QSizeF frameOf(const SpanLayout& span, const SpanRegion& region) {
    return span.fill.style == PictureStyle::tiled ? QSizeF(region.layoutWidth, region.layoutHeight)
                                                  : QSizeF(region.frameWidth, region.frameHeight);
}

// Draws the monitor's own drawing, in its frame's coordinates, through `painter`.
void drawFrame(QPainter& painter, const SpanLayout& span, const SpanRegion& region,
               const QImage& picture) {
    const SpanFill& fill = span.fill;
    const QSizeF frame = frameOf(span, region);
    const QRectF whole(QPointF(), frame);
    paintShading(painter, whole, fill);
    switch (fill.style) {
        case PictureStyle::none:
        case PictureStyle::spanned:  // drawn over the whole picture instead
            break;
        case PictureStyle::stretched:
            painter.drawImage(whole, picture);
            break;
        case PictureStyle::scaled:
        case PictureStyle::zoom:
            painter.drawImage(
                proportionalArea(fill.style, frame.width(), frame.height(), picture.size()),
                picture);
            break;
        case PictureStyle::centered:
            painter.drawImage(QPointF(static_cast<int>(frame.width()) / 2 - picture.width() / 2,
                                      static_cast<int>(frame.height()) / 2 - picture.height() / 2),
                              picture);
            break;
        case PictureStyle::tiled: {
            // One tile is centred on the whole layout, the rest repeat from it.
            const QPointF origin(
                static_cast<int>((span.layoutWidth - picture.width()) / 2.0) - region.layoutX,
                static_cast<int>((span.layoutHeight - picture.height()) / 2.0) - region.layoutY);
            painter.setBrushOrigin(origin);
            painter.fillRect(whole, QBrush(picture));
            break;
        }
    }
}

// The whole number of the part's pixels each frame pixel takes across and down, where the
// part starts on a pixel and the steps are whole (a monitor at half the panel's scale).
std::optional<QSize> wholeSteps(const SpanLayout& span, const SpanRegion& region) {
    const QSizeF frame = frameOf(span, region);
    if (span.fill.style == PictureStyle::spanned || frame.isEmpty() ||
        std::floor(region.x) != region.x || std::floor(region.y) != region.y ||
        std::floor(frame.width()) != frame.width() ||
        std::floor(frame.height()) != frame.height()) {
        return std::nullopt;
    }
    const double across = region.width / frame.width();
    const double down = region.height / frame.height();
    if (std::floor(across) != across || std::floor(down) != down || across < 1 || down < 1 ||
        across > 16 || down > 16) {
        return std::nullopt;
    }
    return QSize(static_cast<int>(across), static_cast<int>(down));
}

// The part as whole steps: the frame's rows the strip needs are drawn at the frame's own
// size and each pixel repeated, which is what stretching does at whole steps and far less
// work than filtering every pixel of the part.
void paintInSteps(QImage& rows, int top, const SpanLayout& span, const SpanRegion& region,
                  const QImage& picture, QSize steps) {
    const auto left = static_cast<int>(region.x);
    const auto first = std::max(top, static_cast<int>(region.y));
    const int last =
        std::min(top + rows.height(), static_cast<int>(std::ceil(region.y + region.height))) - 1;
    if (last < first) {
        return;
    }
    const QSizeF frame = frameOf(span, region);
    const int frameTop = (first - static_cast<int>(region.y)) / steps.height();
    const int frameBottom = (last - static_cast<int>(region.y)) / steps.height();
    QImage frameRows(static_cast<int>(frame.width()), frameBottom - frameTop + 1,
                     QImage::Format_RGB32);
    if (frameRows.isNull()) {
        return;
    }
    {
        QPainter painter(&frameRows);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(QTransform::fromTranslate(0, -frameTop));
        drawFrame(painter, span, region, picture);
    }
    const int width = std::min(frameRows.width(), (rows.width() - left) / steps.width());
    for (int y = first; y <= last; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(
            frameRows.constScanLine((y - static_cast<int>(region.y)) / steps.height() - frameTop));
        auto* out = reinterpret_cast<QRgb*>(rows.scanLine(y - top)) + left;
        for (int x = 0; x < width; ++x) {
            std::fill_n(out + x * steps.width(), steps.width(), in[x]);
        }
    }
}

void paintRegion(QPainter& painter, int top, const SpanLayout& span, const SpanRegion& region,
                 const QImage& picture) {
    const QSizeF frame = frameOf(span, region);
    if (frame.isEmpty() || picture.isNull()) {
        return;
    }
    painter.save();
    painter.setClipRect(QRectF(region.x, region.y - top, region.width, region.height));
    QTransform transform = QTransform::fromTranslate(region.x, region.y - top);
    transform.scale(region.width / frame.width(), region.height / frame.height());
    painter.setTransform(transform);
    drawFrame(painter, span, region, picture);
    if (span.fill.style == PictureStyle::spanned) {
        // The user's own picture over the whole layout, as it was.
        painter.setTransform(QTransform::fromTranslate(0, -top));
        painter.drawImage(
            QRectF(0, 0, static_cast<double>(span.width), static_cast<double>(span.height)),
            picture);
    }
    painter.restore();
}

// The size the picture is decoded to: its own where it is centred or tiled; else one that
// covers the largest part it is drawn on, without scaling up, so a single reduction serves
// every monitor.
std::optional<QSize> decodedSize(const SpanLayout& span, const CanvasGeometry& panel) {
    switch (span.fill.style) {
        case PictureStyle::centered:
        case PictureStyle::tiled:
            return std::nullopt;
        case PictureStyle::spanned: {
            // The picture stretched over every monitor, as large as the layout allows.
            constexpr double mostPixels = 16.0 * 1024 * 1024;
            const double shrink = std::min(
                1.0, std::sqrt(mostPixels / (static_cast<double>(span.width) * span.height)));
            return QSize(std::max(1, static_cast<int>(span.width * shrink)),
                         std::max(1, static_cast<int>(span.height * shrink)));
        }
        default:
            break;
    }
    double width = static_cast<double>(panel.width);
    double height = static_cast<double>(panel.height);
    for (const SpanRegion& region : span.others) {
        width = std::max(width, std::ceil(region.frameWidth));
        height = std::max(height, std::ceil(region.frameHeight));
    }
    const auto side = static_cast<double>(CanvasGeometry::maxSide);
    return QSize(static_cast<int>(std::min(width, side)), static_cast<int>(std::min(height, side)));
}

// What the panel's canvas is drawn from: the picture, or where the user's own picture spans
// every monitor, the part of it that falls on the panel, stretched as it was.
QImage panelSource(const SpanLayout& span, const CanvasGeometry& panel, const QImage& picture) {
    if (span.fill.style != PictureStyle::spanned) {
        return picture;
    }
    const double across = static_cast<double>(picture.width()) / static_cast<double>(span.width);
    const double down = static_cast<double>(picture.height()) / static_cast<double>(span.height);
    const QRect part =
        QRectF(static_cast<double>(span.panelX) * across, static_cast<double>(span.panelY) * down,
               static_cast<double>(panel.width) * across, static_cast<double>(panel.height) * down)
            .toAlignedRect()
            .intersected(picture.rect());
    return picture.copy(part).scaled(static_cast<int>(panel.width), static_cast<int>(panel.height),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool spanFits(const SpanLayout& span, const CanvasGeometry& panel) {
    return span.width >= 1 && span.height >= 1 && span.width <= CanvasGeometry::maxSide &&
           span.height <= CanvasGeometry::maxSide &&
           span.width * span.height <= CanvasGeometry::maxPixels && span.panelX >= 0 &&
           span.panelY >= 0 && span.panelX + panel.width <= span.width &&
           span.panelY + panel.height <= span.height;
}

}  // namespace

void paintOtherMonitors(QImage& rows, int top, const SpanLayout& span, const QImage& picture) {
    for (const SpanRegion& region : span.others) {
        if (const std::optional<QSize> steps = wholeSteps(span, region)) {
            paintInSteps(rows, top, span, region, picture, *steps);
            continue;
        }
        QPainter painter(&rows);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        paintRegion(painter, top, span, region, picture);
    }
}

std::optional<ProcessingFailure> writeSpannedWallpaper(
    const WallpaperProcessingRequest& request, const std::function<QIODevice*()>& openOutput) {
    using Error = WallpaperProcessingError;
    const std::optional<CanvasGeometry> panel = CanvasGeometry::fromRequest(request);
    const SpanLayout& span = *request.span;
    if (!request.sourceURL.isFileURL()) {
        return ProcessingFailure(Error::unsupportedImage);
    }
    if (!panel || !spanFits(span, *panel)) {
        return ProcessingFailure(Error::cannotCreateCanvas);
    }
    // The panel's canvas with one working copy, and a strip, count against the budget.
    const std::int64_t reserved = panel->width * panel->height * 4 * 2 + span.width * 64 * 4;
    ImageDecoder::Decoded decoded = ImageDecoder::decodeWithin(
        QString::fromStdString(request.sourceURL.path()), decodedSize(span, *panel), reserved);
    if (!decoded.image) {
        return ProcessingFailure(decoded.refusal == ImageDecoder::Refusal::overBudget
                                     ? Error::cannotCreateCanvas
                                     : Error::unsupportedImage,
                                 decoded.problem);
    }
    QImage picture = std::move(*decoded.image);
    decoded.image.reset();
    if (picture.format() != QImage::Format_RGB32 &&
        picture.format() != QImage::Format_ARGB32_Premultiplied) {
        picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    }
    const QImage canvas = paintWallpaper(panelSource(span, *panel, picture), *panel);
    if (canvas.isNull() || picture.isNull()) {
        return ProcessingFailure(Error::cannotCreateCanvas);
    }
    QIODevice* device = openOutput();
    if (device == nullptr) {
        return ProcessingFailure(Error::cannotWriteImage);
    }
    const int width = static_cast<int>(span.width);
    PngStripWriter writer(*device, width, static_cast<int>(span.height), canvas.colorSpace());
    const QRect panelArea(static_cast<int>(span.panelX), static_cast<int>(span.panelY),
                          canvas.width(), canvas.height());
    for (int strip = 0; strip < writer.stripCount(); ++strip) {
        const int top = writer.stripTop(strip);
        QImage rows(width, writer.stripTop(strip + 1) - top, QImage::Format_RGB32);
        if (rows.isNull()) {
            return ProcessingFailure(Error::cannotCreateCanvas);
        }
        // Between monitors of different sizes the layout has corners no monitor shows.
        rows.fill(Qt::black);
        paintOtherMonitors(rows, top, span, picture);
        // The panel last, so its pixels are exactly its canvas's wherever a neighbour's
        // fractional edge reaches into them.
        const QRect overlap = panelArea.intersected(QRect(0, top, width, rows.height()));
        for (int y = overlap.top(); y <= overlap.bottom(); ++y) {
            std::copy_n(reinterpret_cast<const QRgb*>(canvas.constScanLine(y - panelArea.top())),
                        canvas.width(),
                        reinterpret_cast<QRgb*>(rows.scanLine(y - top)) + panelArea.left());
        }
        if (!writer.addStrip(std::move(rows))) {
            return ProcessingFailure(Error::cannotWriteImage);
        }
    }
    return writer.finish() ? std::nullopt
                           : std::optional(ProcessingFailure(Error::cannotWriteImage));
}

}  // namespace quillhaven
