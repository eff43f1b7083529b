#include "render/ycbcr_rows.h"

#include <algorithm>
#include <cmath>

namespace quillhaven {

namespace {

int fixed(double value) {
    return static_cast<int>(std::lround(value * 65536));
}

std::uint8_t clamped(std::int64_t value) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>((value + 32768) >> 16, 0, 255));
}

}  // namespace

std::optional<YCbCrToRgb> YCbCrToRgb::forMatrix(int matrixCoefficients, bool fullRange) {
    double kr = 0;
    double kb = 0;
    YCbCrToRgb conversion;
    conversion.fullRange_ = fullRange;
    switch (matrixCoefficients) {
        case 0:  // the planes hold G, B and R
            conversion.identity_ = true;
            return conversion;
        case 1:
            kr = 0.2126, kb = 0.0722;
            break;
        case 2:  // unspecified: what HEIF writers mean by it
        case 5:
        case 6:
            kr = 0.299, kb = 0.114;
            break;
        case 9:
            kr = 0.2627, kb = 0.0593;
            break;
        default:
            return std::nullopt;
    }
    const double kg = 1 - kr - kb;
    conversion.crToRed_ = fixed(2 * (1 - kr));
    conversion.cbToBlue_ = fixed(2 * (1 - kb));
    conversion.crToGreen_ = fixed(2 * kr * (1 - kr) / kg);
    conversion.cbToGreen_ = fixed(2 * kb * (1 - kb) / kg);
    if (!fullRange) {
        conversion.lumaScale_ = fixed(255.0 / 219);
        conversion.chromaScale_ = fixed(255.0 / 224);
    }
    return conversion;
}

void YCbCrToRgb::convertRow(const YCbCrPlanes& planes, int y, int width,
                            std::uint8_t* rgba) const {
    const std::uint8_t* luma = planes.luma + static_cast<std::ptrdiff_t>(planes.lumaStride) * y;
    const std::ptrdiff_t chromaRow =
        static_cast<std::ptrdiff_t>(planes.chromaStride) * (y >> planes.chromaShiftY);
    const std::uint8_t* blue = planes.blue ? planes.blue + chromaRow : nullptr;
    const std::uint8_t* red = planes.red ? planes.red + chromaRow : nullptr;
    for (int x = 0; x < width; ++x, rgba += 4) {
        rgba[3] = 255;
        if (!blue || !red) {
            const std::int64_t level = fullRange_ ? luma[x] << 16 : (luma[x] - 16) * lumaScale_;
            rgba[0] = rgba[1] = rgba[2] = clamped(level);
            continue;
        }
        const int c = x >> planes.chromaShiftX;
        if (identity_) {
            rgba[0] = red[c];
            rgba[1] = luma[x];
            rgba[2] = blue[c];
            continue;
        }
        // Luma and centred chroma in 16.16 fixed point, the products in 32.32.
        const std::int64_t level = fullRange_ ? luma[x] << 16 : (luma[x] - 16) * lumaScale_;
        const std::int64_t cb = std::int64_t{blue[c] - 128} * chromaScale_;
        const std::int64_t cr = std::int64_t{red[c] - 128} * chromaScale_;
        rgba[0] = clamped(level + ((crToRed_ * cr) >> 16));
        rgba[1] = clamped(level - ((cbToGreen_ * cb + crToGreen_ * cr) >> 16));
        rgba[2] = clamped(level + ((cbToBlue_ * cb) >> 16));
    }
}

}  // namespace quillhaven
