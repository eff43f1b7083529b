#pragma once

#include <QColorSpace>
#include <QImage>
#include <QIODevice>

#include <memory>

namespace quillhaven {

// Encodes an image as an 8-bit RGBA PNG and writes it to `device`, tagged with the image's
// colour space: an ICC profile (iCCP) for any space but sRGB, sRGB otherwise, so that a
// desktop shows the values as it shows the picture they came from.
// Tuned for speed on large photographic canvases: run-length-only deflate with one fixed
// row filter instead of the adaptive filter search of the usual defaults. Format_RGBA8888,
// Format_RGBX8888 and opaque Format_RGB32 are read as they lie in memory; other formats
// are converted first. Returns false when the encoder or the device fails.
bool writeWallpaperPng(const QImage& image, QIODevice& device);

// The same encoder for an image that is handed over a horizontal strip at a time, so that
// it never has to exist whole: each batch of strips is compressed (on several threads) and
// written as soon as it is complete. The output is byte for byte what writeWallpaperPng
// writes for the whole image.
class PngStripWriter {
public:
    // Nothing is written before the first strip arrives.
    PngStripWriter(QIODevice& device, int width, int height, const QColorSpace& space);
    ~PngStripWriter();
    PngStripWriter(const PngStripWriter&) = delete;
    PngStripWriter& operator=(const PngStripWriter&) = delete;

    // The rows the image is cut into: strip `index` runs from stripTop(index) to
    // stripTop(index + 1), for index below stripCount().
    int stripCount() const;
    int stripTop(int index) const;

    // Takes the next strip: exactly its rows, in one of the layouts read as they lie in
    // memory. Its pixels must stay as they are until the batch it belongs to is written,
    // which may be as late as finish(). False once anything has failed.
    bool addStrip(QImage rows);
    // Writes what is left and ends the file; false when any step failed or a strip is
    // missing.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quillhaven
