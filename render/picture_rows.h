#pragma once

#include <QColorSpace>
#include <QSize>

#include <cstdint>

namespace quillhaven {

// Where a decoder that reduces while it reads can hand its rows as they are finished, so
// that the reduced picture never has to exist whole: the wallpaper is drawn and written a
// strip at a time instead.
class PictureRows {
public:
    virtual ~PictureRows() = default;

    // Before the first row: the reduced picture's size and colour space (invalid for an
    // untagged picture). False when rows of that size are not taken here; the decoder then
    // makes the reduced picture as usual.
    virtual bool begin(QSize size, const QColorSpace& space) = 0;
    // Where the next row goes: `size.width()` pixels of R, G, B, A bytes, the colour
    // premultiplied by the alpha (Format_RGBA8888_Premultiplied's layout).
    virtual std::uint8_t* nextRow() = 0;
    // The row written to nextRow() is complete.
    virtual void rowDone() = 0;
};

}  // namespace quillhaven
