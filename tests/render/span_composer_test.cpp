// The wallpaper of every monitor at once: tiny pictures, a panel beside one other monitor,
// and exact pixels for each way the user's picture may fill that monitor.

#include <gtest/gtest.h>

#include <QImage>

#include "render/span_layout.h"
#include "render/wallpaper_processor.h"
#include "tests/render/render_test_support.h"
#include "tests/support/temp_folder.h"

namespace quillhaven::testing {
namespace {

const QColor blue(40, 120, 200);
const QColor yellow(250, 210, 20);
constexpr std::uint32_t primary = 0x336699;
constexpr std::uint32_t secondary = 0xcc3300;

QRgb rgbOf(std::uint32_t value) {
    return qRgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

// A 20×12 panel with a band of 4 rows at (0, 0); beside it a monitor whose part is 16×12
// pixels of the picture from (20, 0), drawn on 8×6 pixels of its own; a 36×16 picture,
// whose last four rows below the panel and the monitor no monitor shows.
SpanLayout besideThePanel(PictureStyle style, Shading shading = Shading::solid) {
    SpanLayout span;
    span.width = 36;
    span.height = 16;
    span.layoutWidth = 36;
    span.layoutHeight = 16;
    span.fill = SpanFill{style, primary, secondary, shading};
    span.others.push_back(SpanRegion{20, 0, 16, 12, 8, 6, 20, 0, 16, 12});
    return span;
}

class SpanComposerTest : public ::testing::Test {
protected:
    QImage render(const QImage& picture, std::optional<SpanLayout> span) {
        const auto path = savePng(picture, temp.path() / "user.png");
        WallpaperProcessingRequest request = makeRequest(path, 20, 12, 1, 4, 0);
        request.span = std::move(span);
        const WallpaperProcessor processor(Url::directoryURLWithPath(temp.path() / "out"));
        const ProcessingResult result = processor.processSynchronously(request);
        EXPECT_TRUE(result.succeeded())
            << (result.succeeded() ? "" : result.error().localizedDescription());
        return result.succeeded() ? readOutput(result.value()) : QImage();
    }
    TempFolder temp;
};

TEST_F(SpanComposerTest, EachMonitorShowsItsOwnDrawing) {
    struct Case {
        const char* name;
        SpanLayout span;
        QImage picture;
        // Pixels of the other monitor's part, by (x, y) in the whole picture.
        std::vector<std::tuple<int, int, QRgb>> expected;
    };
    const std::vector<Case> cases{
        {"zoomed",
         besideThePanel(PictureStyle::zoom),
         solid(36, 16, blue),
         {{20, 0, blue.rgb()}, {35, 11, blue.rgb()}, {27, 6, blue.rgb()}}},
        {"no picture",
         besideThePanel(PictureStyle::none),
         solid(36, 16, blue),
         {{20, 0, rgbOf(primary)}, {35, 11, rgbOf(primary)}}},
        // A picture twice as wide as tall, fitted on an 8×6 frame: 8×4 from row 1, the
        // colour above and below, each row of the frame two rows of the part.
        {"scaled",
         besideThePanel(PictureStyle::scaled),
         solid(40, 20, blue),
         {{28, 0, rgbOf(primary)},
          {28, 1, rgbOf(primary)},
          {28, 2, blue.rgb()},
          {28, 9, blue.rgb()},
          {28, 10, rgbOf(primary)},
          {28, 11, rgbOf(primary)}}},
        {"stretched",
         besideThePanel(PictureStyle::stretched),
         verticalStripes(2, 2, {yellow, blue}),
         {{20, 6, yellow.rgb()}, {35, 6, blue.rgb()}}},
        // The gradient is flat up to a quarter of the frame and from three quarters on.
        {"horizontal gradient",
         besideThePanel(PictureStyle::none, Shading::horizontal),
         solid(36, 16, blue),
         {{20, 5, rgbOf(primary)},
          {23, 5, rgbOf(primary)},
          {32, 5, rgbOf(secondary)},
          {35, 5, rgbOf(secondary)}}},
        {"vertical gradient",
         besideThePanel(PictureStyle::none, Shading::vertical),
         solid(36, 16, blue),
         {{28, 0, rgbOf(primary)}, {28, 11, rgbOf(secondary)}}},
        // A monitor at three quarters of the panel's scale: its part is no whole number of
        // its pixels, and ends between two of the picture's.
        {"one and a half steps",
         [] {
             SpanLayout span = besideThePanel(PictureStyle::zoom);
             span.others[0] = SpanRegion{20, 0, 12.5, 9.5, 8, 6, 20, 0, 12.5, 9.5};
             return span;
         }(),
         solid(36, 16, blue),
         {{20, 0, blue.rgb()}, {31, 8, blue.rgb()}, {33, 4, qRgb(0, 0, 0)}}},
        // Spanned over the whole picture: the monitor's part is the picture's right side.
        {"spanned",
         besideThePanel(PictureStyle::spanned),
         verticalStripes(36, 16, {yellow, blue}),
         {{20, 6, blue.rgb()}, {35, 6, blue.rgb()}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QImage out = render(test.picture, test.span);
        ASSERT_EQ(out.size(), QSize(36, 16));
        for (const auto& [x, y, colour] : test.expected) {
            EXPECT_EQ(QColor(out.pixel(x, y)), QColor(colour)) << x << "," << y;
        }
        // Below the panel and the monitor no monitor shows anything.
        EXPECT_EQ(out.pixel(30, 14), qRgb(0, 0, 0));
        EXPECT_EQ(out.pixel(5, 15), qRgb(0, 0, 0));
    }
}

TEST_F(SpanComposerTest, ThePanelsPartIsItsOwnRenderingPixelForPixel) {
    const QImage picture = verticalStripes(60, 30, {yellow, blue, yellow});
    const QImage alone = render(picture, std::nullopt);
    const QImage spanned = render(picture, besideThePanel(PictureStyle::zoom));
    ASSERT_EQ(alone.size(), QSize(20, 12));
    ASSERT_EQ(spanned.size(), QSize(36, 16));
    EXPECT_EQ(spanned.copy(0, 0, 20, 12), alone);
}

// The user's own picture spans both monitors: the panel's canvas is the part of it that
// falls on the panel, processed, and the monitor keeps the rest.
TEST_F(SpanComposerTest, ASpannedPictureIsProcessedWhereItFallsOnThePanel) {
    const QImage out = render(verticalStripes(36, 16, {yellow, blue, yellow}),
                              besideThePanel(PictureStyle::spanned));
    ASSERT_EQ(out.size(), QSize(36, 16));
    // The panel's part is the picture's first 20 columns: yellow, then blue from column 12.
    EXPECT_EQ(QColor(out.pixel(8, 8)), yellow);
    EXPECT_EQ(QColor(out.pixel(16, 8)), blue);
    EXPECT_EQ(out.pixel(10, 1), qRgb(0, 0, 0)) << "under the band";
    EXPECT_EQ(QColor(out.pixel(30, 8)), yellow);
}

TEST(SpanLayoutTest, ReadsBackWhatItWritesAndNothingMalformed) {
    SpanLayout span = besideThePanel(PictureStyle::tiled, Shading::vertical);
    span.others.push_back(SpanRegion{0.5, 12.25, 1e-3, 7, 8, 6, -20, 3, 5, 6});
    EXPECT_EQ(SpanLayout::parse(span.serialized()), span);
    const std::string good = besideThePanel(PictureStyle::zoom).serialized();
    for (const std::string& bad :
         std::vector<std::string>{std::string(), good + " 1", good.substr(0, good.size() - 2),
                                  "36 16 0 0 36 16 9 0 0 0 0", "36 16 0 0 36 16 5 16777216 0 0 0",
                                  "-1 16 0 0 36 16 5 0 0 0 0", "36 16 0 0 nan 16 5 0 0 0 0",
                                  "36 16 0 0 36 16 5 0 0 0 999"}) {
        EXPECT_FALSE(SpanLayout::parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace quillhaven::testing
