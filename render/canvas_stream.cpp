/*
 * Implements PictureRows as a strip-at-a-time renderer. begin accepts only a picture that covers
 * the canvas unscaled and opens the output. Each nextRow/rowDone pair takes one full source row
 * and copies its cropped part into the current strip. Once a strip's last canvas row is in,
 * paintFrame draws over it and the strip goes to the PngStripWriter. ok_ latches the first failure
 * so later rows are dropped, and finish reports whether every row arrived and the writer
 * completed.
 */
#include "render/canvas_stream.h"

#include <new>

#include "render/canvas_painter.h"
#include "render/png_writer.h"

namespace quillhaven {

CanvasStream::CanvasStream(const CanvasGeometry& geometry,
                           std::function<QIODevice*()> openOutput)
    : geometry_(geometry), openOutput_(std::move(openOutput)) {}

CanvasStream::~CanvasStream() = default;

bool CanvasStream::begin(QSize size, const QColorSpace& space) {
    const int width = static_cast<int>(geometry_.width);
    const int height = static_cast<int>(geometry_.height);
    const std::optional<QPoint> offset = unscaledCoverOffset(size, width, height);
    // A second begin is refused, and so is a picture that would need scaling; either returns false
    // before anything is opened.
    if (started_ || !offset) {
        return false;
    }
    started_ = true;
    size_ = size;
    offset_ = *offset;
    // One whole source row at 4 bytes per pixel; rowDone crops it horizontally through
    // offset_.x().
    row_.resize(static_cast<std::size_t>(size.width()) * 4);
    QIODevice* device = openOutput_();
    if (device == nullptr) {
        // The rows still come, and go nowhere; finish() reports the failure.
        ok_ = false;
        return true;
    }
    writer_ = std::make_unique<PngStripWriter>(
        *device, width, height, space.isValid() ? space : QColorSpace(QColorSpace::SRgb));
    // With ok_ still true, the first strip is allocated now, so rowDone always has a buffer for
    // canvas row 0.
    startStrip();
    return true;
}

void CanvasStream::startStrip() {
    // When begin got no device, ok_ is already false and the short circuit keeps the null writer_
    // from being touched; past the last strip nothing is allocated.
    if (!ok_ || strip_ >= writer_->stripCount()) {
        return;
    }
    // A strip's height is the gap between its top and the next strip's top.
    rows_ = QImage(static_cast<int>(geometry_.width),
                   writer_->stripTop(strip_ + 1) - writer_->stripTop(strip_),
                   QImage::Format_RGB32);
    ok_ = !rows_.isNull();
}

std::uint8_t* CanvasStream::nextRow() {
    return row_.data();
}

void CanvasStream::rowDone() {
    // Every source row advances the count, even cropped ones, so finish can compare it to the
    // picture height. For a 1000-row picture on an 800-row canvas with offset y 100, source rows
    // 100..899 become canvas rows 0..799.
    const int canvasRow = sourceRow_++ - offset_.y();
    if (!ok_ || canvasRow < 0 || canvasRow >= geometry_.height) {
        return;
    }
    // Premultiplied R, G, B, A to opaque B, G, R, 255: over black a premultiplied colour is
    // the colour itself.
    const int top = writer_->stripTop(strip_);
    const std::uint8_t* in = row_.data() + std::ptrdiff_t{offset_.x()} * 4;
    std::uint8_t* out = rows_.scanLine(canvasRow - top);
    for (int x = 0; x < rows_.width(); ++x, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
    }
    // The last row of the strip triggers the frame; passing `top` lets paintFrame draw in
    // whole-canvas coordinates.
    if (canvasRow + 1 == writer_->stripTop(strip_ + 1)) {
        paintFrame(rows_, geometry_, top);
        // A failed write latches ok_ false, so the following startStrip allocates nothing and
        // later rows are dropped.
        ok_ = writer_->addStrip(std::move(rows_));
        ++strip_;
        startStrip();
    }
}

bool CanvasStream::finish() {
    // Success needs all source rows delivered, not just the visible ones, and the writer's own
    // finish.
    return started_ && ok_ && sourceRow_ == size_.height() && writer_->finish();
}

}  // namespace quillhaven
