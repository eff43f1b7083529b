#pragma once

// Y'CbCr planes turned into RGBA rows one at a time, so that a decoder that hands out its
// planes (libheif) never needs the whole picture as RGB as well. Chroma is upsampled by the
// nearest sample, as libheif does itself.

#include <cstdint>
#include <optional>

namespace quillhaven {

struct YCbCrPlanes {
    const std::uint8_t* luma = nullptr;
    int lumaStride = 0;
    // Null for a grey picture.
    const std::uint8_t* blue = nullptr;
    const std::uint8_t* red = nullptr;
    int chromaStride = 0;
    int chromaShiftX = 0;  // 1 when chroma has half the columns
    int chromaShiftY = 0;  // 1 when chroma has half the rows
};

class YCbCrToRgb {
public:
    // The conversion H.273's matrix coefficients name (BT.601, BT.709, BT.2020 and the
    // identity); none for the others.
    static std::optional<YCbCrToRgb> forMatrix(int matrixCoefficients, bool fullRange);

    // Row `y` of `width` pixels as opaque RGBA.
    void convertRow(const YCbCrPlanes& planes, int y, int width, std::uint8_t* rgba) const;

private:
    YCbCrToRgb() = default;
    bool identity_ = false;
    bool fullRange_ = true;
    // Fixed point, 16 fractional bits.
    std::int64_t crToRed_ = 0, cbToGreen_ = 0, crToGreen_ = 0, cbToBlue_ = 0;
    std::int64_t lumaScale_ = 1 << 16, chromaScale_ = 1 << 16;
};

}  // namespace quillhaven
