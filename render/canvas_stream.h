#pragma once

#include <QIODevice>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "render/canvas_geometry.h"
#include "render/picture_rows.h"

namespace quillhaven {

class PngStripWriter;

// Draws the wallpaper from a reduced picture's rows as a decoder hands them over and
// writes the PNG a strip at a time, so that neither the picture nor the canvas is ever held
// whole. It takes a picture that covers the canvas without scaling (the size a decoder
// reduces to), cropped centred, transparency lying on black: the same pixels and the same
// file as paintWallpaper and writeWallpaperPng.
class CanvasStream : public PictureRows {
public:
    // `openOutput` is asked for the device once the first rows are on their way, so that
    // nothing is opened for a picture that cannot be read; null when it cannot be opened.
    CanvasStream(const CanvasGeometry& geometry, std::function<QIODevice*()> openOutput);
    ~CanvasStream() override;

    bool begin(QSize size, const QColorSpace& space) override;
    std::uint8_t* nextRow() override;
    void rowDone() override;

    // Whether rows were taken.
    bool started() const { return started_; }
    // Whether every row came and the whole file was written.
    bool finish();

private:
    void startStrip();

    CanvasGeometry geometry_;
    std::function<QIODevice*()> openOutput_;
    bool started_ = false;
    bool ok_ = true;
    QSize size_;
    QPoint offset_;
    std::vector<std::uint8_t> row_;
    int sourceRow_ = 0;
    std::unique_ptr<PngStripWriter> writer_;
    int strip_ = 0;
    QImage rows_;
};

}  // namespace quillhaven
