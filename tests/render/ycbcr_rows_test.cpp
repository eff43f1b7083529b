// Y'CbCr rows turned into RGB by each matrix and range a HEIF may name, against values the
// standards' own tables give.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/ycbcr_rows.h"

namespace quillhaven {
namespace {

TEST(YCbCrRowsTest, EachMatrixAndRangeGivesTheStandardsColours) {
    struct Case {
        const char* name;
        int matrix;
        bool fullRange;
        std::uint8_t y, cb, cr;
        std::uint8_t r, g, b;
    };
    const Case cases[] = {
        {"BT.709 limited white", 1, false, 235, 128, 128, 255, 255, 255},
        {"BT.709 limited black", 1, false, 16, 128, 128, 0, 0, 0},
        {"BT.709 limited red", 1, false, 63, 102, 240, 255, 0, 0},
        {"BT.601 full red", 6, true, 76, 85, 255, 254, 0, 0},
        {"BT.601 full grey", 6, true, 128, 128, 128, 128, 128, 128},
        {"unspecified reads as BT.601", 2, true, 76, 85, 255, 254, 0, 0},
        {"BT.2020 limited green", 9, false, 164, 47, 25, 0, 255, 0},
        {"identity: G, B, R", 0, true, 10, 20, 30, 30, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<YCbCrToRgb> conversion = YCbCrToRgb::forMatrix(c.matrix, c.fullRange);
        ASSERT_TRUE(conversion);
        // Two rows of two pixels sharing one chroma sample, as 4:2:0 stores them.
        const std::uint8_t luma[] = {c.y, c.y, c.y, c.y};
        YCbCrPlanes planes{luma, 2, &c.cb, &c.cr, 1, 1, 1};
        std::vector<std::uint8_t> rgba(8);
        conversion->convertRow(planes, 1, 2, rgba.data());
        for (int pixel = 0; pixel < 2; ++pixel) {
            EXPECT_NEAR(rgba[pixel * 4 + 0], c.r, 1);
            EXPECT_NEAR(rgba[pixel * 4 + 1], c.g, 1);
            EXPECT_NEAR(rgba[pixel * 4 + 2], c.b, 1);
            EXPECT_EQ(rgba[pixel * 4 + 3], 255);
        }
    }
    EXPECT_FALSE(YCbCrToRgb::forMatrix(12, true)) << "derived from the primaries: left to libheif";
}

}  // namespace
}  // namespace quillhaven
