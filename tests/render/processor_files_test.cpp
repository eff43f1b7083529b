// What a render leaves on disk: names, folders, bad input, colour, and failures.

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QRegularExpression>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "render/coded_colour.h"
#include "render/image_decoder.h"
#include "tests/render/render_test_support.h"

namespace quillhaven {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Each test gets a fresh TempFolder. picture() writes a 40x20 solid PNG into it, and render()
// processes a source into generated at 20x10 unless told otherwise. generated is a plain member,
// so a test can point it elsewhere before rendering.
class ProcessorFilesTest : public ::testing::Test {
protected:
    fs::path picture() { return savePng(solid(40, 20, QColor(10, 90, 160)), folder / "p.png"); }
    // Built from generated on each call, so a change to generated takes effect for later renders.
    Url outputFolder() const { return Url::directoryURLWithPath(generated.string()); }
    // A new WallpaperProcessor is made for each render, so nothing carries over between calls
    // except what is on disk.
    ProcessingResult render(const fs::path& source, double width = 20, double height = 10) {
        return WallpaperProcessor(outputFolder())
            .processSynchronously(makeRequest(source, width, height, 1, 2, 3));
    }

    TempFolder folder;
    fs::path generated = folder / "data" / "Quillhaven" / "Generated";
};

TEST_F(ProcessorFilesTest, EachRenderWritesANewUpperCaseUuidPngIntoTheFolder) {
    const auto source = picture();
    const ProcessingResult first = render(source);
    const ProcessingResult second = render(source);  // the folder exists now and is reused
    ASSERT_TRUE(first.succeeded());
    ASSERT_TRUE(second.succeeded());
    EXPECT_NE(first.value(), second.value());
    // anchoredPattern makes the whole name match: upper-case hex groups of a version-4 UUID, whose
    // third group starts with 4 and whose fourth starts with 8, 9, A or B.
    const QRegularExpression name(QRegularExpression::anchoredPattern(
        "quillhaven-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-"
        "[0-9A-F]{12}\\.png"));
    for (const Url& url : {first.value(), second.value()}) {
        EXPECT_TRUE(name.match(QString::fromStdString(url.lastPathComponent())).hasMatch())
            << url.path();
        // The output lies directly in the output folder, not in a subfolder.
        EXPECT_EQ(url, outputFolder().appendingPathComponent(url.lastPathComponent()));
        EXPECT_TRUE(url.isFileURL());
    }
    // Both stay, and nothing else (no temporary file) is left beside them.
    EXPECT_EQ(filesBelow(generated).size(), 2u);
    const QImage image = readOutput(first.value());
    // The output has the requested 20x10 size, not the source's 40x20.
    EXPECT_EQ(image.size(), QSize(20, 10));
}

TEST_F(ProcessorFilesTest, OutputIsRgbaPngMarkedSrgb) {
    const ProcessingResult result = render(picture());
    ASSERT_TRUE(result.succeeded());
    const std::string bytes = readBytes(result.value().path());
    // Bytes 0 to 32 hold the signature and the whole IHDR chunk (8 + 4 + 4 + 13 + 4), so at least
    // 33 bytes are needed before its fields are read.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // Bit depth and colour type are at offsets 24 and 25: 16 bytes of signature, length and type,
    // then 8 bytes of width and height.
    EXPECT_EQ(static_cast<int>(bytes[24]), 8);  // bit depth
    EXPECT_EQ(static_cast<int>(bytes[25]), 6);  // colour type RGBA
    EXPECT_TRUE(pngHasChunk(bytes, "sRGB"));
    // An sRGB output carries only the sRGB chunk and no embedded profile.
    EXPECT_FALSE(pngHasChunk(bytes, "iCCP"));
}

TEST_F(ProcessorFilesTest, APictureKeepsItsValuesAndItsProfile) {
    // A desktop that shows pictures unconverted shows the copy as it showed the original; one
    // that converts sees the same profile on both.
    struct Case {
        const char* name;
        QColorSpace space;
    };
    const Case cases[] = {{"Display P3", QColorSpace(QColorSpace::DisplayP3)},
                          {"Adobe RGB", QColorSpace(QColorSpace::AdobeRgb)},
                          {"ProPhoto RGB", QColorSpace(QColorSpace::ProPhotoRgb)},
                          // As AVIF and HEIF name them by code points.
                          {"Rec. 2020", codedColourSpace(9, 14)},
                          {"Rec. 2020 on the sRGB curve", codedColourSpace(9, 13)}};
    const QColor patch(200, 80, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage wide = solid(20, 10, patch);
        wide.setColorSpace(c.space);
        const ProcessingResult result = render(savePng(wide, folder / "wide.png"));
        ASSERT_TRUE(result.succeeded());
        const std::string bytes = readBytes(result.value().path());
        // A wide-gamut source gets an embedded ICC profile and no sRGB chunk, the reverse of the
        // sRGB case.
        EXPECT_TRUE(pngHasChunk(bytes, "iCCP"));
        EXPECT_FALSE(pngHasChunk(bytes, "sRGB"));
        const QImage output = readOutput(result.value());
        EXPECT_EQ(output.colorSpace(), c.space);
        // The patch reads back with the same numbers it had in the source, so no conversion took
        // place.
        EXPECT_EQ(output.pixelColor(10, 5).toRgb(), patch.toRgb());
        // The centre holds the patch but the corner must be black, so under this request the
        // picture does not cover the whole canvas.
        EXPECT_EQ(output.pixelColor(0, 0).toRgb(), QColor(Qt::black).toRgb()) << "the corner";
    }
}

TEST_F(ProcessorFilesTest, TransparentPictureLiesOnBlack) {
    QImage translucent(20, 10, QImage::Format_ARGB32);
    // White at alpha 128 over black gives about 255 * 128 / 255 = 128 per channel, and the output
    // itself is opaque.
    translucent.fill(QColor(255, 255, 255, 128));
    const ProcessingResult result = render(savePng(translucent, folder / "t.png"));
    ASSERT_TRUE(result.succeeded());
    const QColor pixel = readOutput(result.value()).pixelColor(10, 5);
    EXPECT_NEAR(pixel.red(), 128, 2);
    EXPECT_EQ(pixel.alpha(), 255);
}

TEST_F(ProcessorFilesTest, EveryPixelFormatComesOutAsTheSameColour) {
    const QColor grey(120, 120, 120);
    // Sixteen-bit, greyscale, palette and packed 24-bit sources each reach the canvas from a
    // different layout, and all must give the same grey.
    QImage deep = solid(40, 20, grey).convertToFormat(QImage::Format_RGBA64);
    QImage gray = solid(40, 20, grey).convertToFormat(QImage::Format_Grayscale8);
    QImage indexed = solid(40, 20, grey).convertToFormat(QImage::Format_Indexed8);
    QImage rgb888 = solid(40, 20, grey).convertToFormat(QImage::Format_RGB888);
    int index = 0;
    for (const QImage& image : {deep, gray, indexed, rgb888}) {
        const auto source = savePng(image, folder / ("f" + std::to_string(index++) + ".png"));
        const ProcessingResult result = render(source);
        ASSERT_TRUE(result.succeeded()) << index;
        const QColor pixel = readOutput(result.value()).pixelColor(10, 5);
        // A tolerance of 1 allows for rounding in the 16-bit and palette conversions.
        EXPECT_NEAR(pixel.red(), 120, 1) << index;
        EXPECT_NEAR(pixel.blue(), 120, 1) << index;
    }
    // Other formats that the installed readers handle.
    for (const char* format : {"jpg", "bmp", "gif", "webp", "tiff"}) {
        const fs::path path = folder / (std::string("picture.") + format);
        // When no installed writer handles the format, the file gets the first frame of
        // twoFrameGif under that extension instead, and the render must still succeed.
        if (!solid(40, 20, grey).save(QString::fromStdString(path.string()))) {
            writeBytes(path, twoFrameGif().substr(0, 13 + 6 + 8 + 15) + ";");  // one GIF frame
        }
        EXPECT_TRUE(render(path).succeeded()) << format;
    }
}

TEST_F(ProcessorFilesTest, MissingParentFoldersAreCreated) {
    // Set before rendering, since outputFolder() reads generated on each call; all three levels
    // are missing.
    generated = folder / "a" / "b" / "c";
    ASSERT_TRUE(render(picture()).succeeded());
    // Exactly one file: the output, with no temporary file beside it.
    EXPECT_EQ(filesBelow(generated).size(), 1u);
}

TEST_F(ProcessorFilesTest, FolderBlockedByFileGivesFileSystemErrorAndWritesNothing) {
    fs::create_directories(generated.parent_path());
    // A regular file sits exactly where the output folder should be.
    writeBytes(generated, "not a folder");
    const ProcessingResult result = render(picture());
    ASSERT_FALSE(result.succeeded());
    EXPECT_FALSE(result.error().processingError().has_value());
    // This is a file-system error and not a processing error, and it carries not_a_directory.
    EXPECT_EQ(result.error().fileSystemError(), std::errc::not_a_directory);
    EXPECT_EQ(result.error().localizedDescription(),
              generated.string() + ": 生成フォルダの場所にフォルダではないものがあります");
    // The blocking file is the only thing under data, so neither an output nor a temporary file
    // was created.
    EXPECT_EQ(filesBelow(folder / "data").size(), 1u);  // only the blocking file
}

TEST_F(ProcessorFilesTest, FolderReplacedByADanglingLinkGivesAClearErrorAndWritesNothing) {
    fs::create_directories(generated.parent_path());
    // generated becomes a symbolic link to a path that does not exist.
    fs::create_symlink(folder / "gone", generated);
    const ProcessingResult result = render(picture());
    ASSERT_FALSE(result.succeeded());
    EXPECT_FALSE(result.error().processingError().has_value());
    EXPECT_EQ(result.error().fileSystemError(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(result.error().localizedDescription(),
              generated.string() + ": 生成フォルダへのリンクの先がありません");
    // The render does not create the missing target.
    EXPECT_FALSE(fs::exists(folder / "gone"));
    // A link to an existing folder is a folder like any other.
    fs::create_directories(folder / "gone");
    EXPECT_TRUE(render(picture()).succeeded());
}

TEST_F(ProcessorFilesTest, AFailureToCreateTheFolderNamesItAndTheSystemsReason) {
    // data is a file, so creating data/Quillhaven/Generated fails at a component partway along the
    // path.
    writeBytes(folder / "data", "a file where a parent folder should be");
    const ProcessingResult result = render(picture());
    ASSERT_FALSE(result.succeeded());
    ASSERT_TRUE(result.error().fileSystemError());
    // Here the message is the folder path followed by the system's own text for the error code,
    // not a fixed message.
    EXPECT_EQ(result.error().localizedDescription(),
              generated.string() + ": " + result.error().fileSystemError().message());
}

TEST_F(ProcessorFilesTest, UnreadablePicturesGiveUnsupportedImageWithTheirReasonAndTouchNothing) {
    const std::string png = readBytes(picture());
    using Kind = PictureProblem::Kind;
    struct Case {
        std::string name;
        std::optional<std::string> bytes;  // none: the file does not exist
        PictureProblem problem;
    };
    // Damaged files report PNG, the format their extension names, even when their bytes are empty
    // or plain text; the missing file reports an empty format name.
    const std::vector<Case> cases = {
        {"missing.png", std::nullopt, {Kind::unopenable, ""}},
        {"empty.png", std::string(), {Kind::damaged, "PNG"}},
        {"truncated.png", png.substr(0, png.size() / 2), {Kind::damaged, "PNG"}},
        {"text.png", "just some words, no picture", {Kind::damaged, "PNG"}},
        {"animated.gif", twoFrameGif(), {Kind::animated, "GIF"}},
        {"pages.tiff", twoPageTiff(), {Kind::animated, "TIFF"}},
        {"forged.png", forgedHugePngHeader(100000, 100000), {Kind::tooLarge, "PNG"}},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / c.name;
        if (c.bytes) {
            writeBytes(path, *c.bytes);
        }
        const ProcessingResult result = render(path);
        ASSERT_FALSE(result.succeeded()) << c.name;
        EXPECT_EQ(result.error().processingError(), WallpaperProcessingError::unsupportedImage)
            << c.name;
        EXPECT_EQ(result.error().pictureProblem(), c.problem) << c.name;
        // The message is exactly the problem's own description.
        EXPECT_EQ(result.error().localizedDescription(), c.problem.description()) << c.name;
        // No output folder is created for any unreadable source.
        EXPECT_FALSE(fs::exists(folder / "data")) << c.name;
    }
    // A URL that is not a file URL names nothing on disk.
    WallpaperProcessingRequest remote = makeRequest(picture(), 20, 10, 1, 2, 3);
    // An https URL with a path of the same shape is refused as an unsupported image.
    remote.sourceURL = Url("https", "/example.org/p.png");
    const auto result = WallpaperProcessor(outputFolder()).processSynchronously(remote);
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error().processingError(), WallpaperProcessingError::unsupportedImage);
}

TEST_F(ProcessorFilesTest, ImageCountFollowsTheFile) {
    const WallpaperProcessor processor(outputFolder());
    writeBytes(folder / "animated.gif", twoFrameGif());
    writeBytes(folder / "pages.tiff", twoPageTiff());
    writeBytes(folder / "text.png", "words");
    writeBytes(folder / "slides.xml", "<background><static><file>a.png</file></static></background>");
    // A plain picture holds one image; the two-frame GIF and the two-page TIFF hold two each.
    EXPECT_EQ(processor.imageCount(Url::fileURLWithPath(picture().string())), 1u);
    EXPECT_EQ(processor.imageCount(Url::fileURLWithPath((folder / "animated.gif").string())), 2u);
    EXPECT_EQ(processor.imageCount(Url::fileURLWithPath((folder / "pages.tiff").string())), 2u);
    // nullopt means the count could not be read, for damaged content and for a missing file alike.
    EXPECT_EQ(processor.imageCount(Url::fileURLWithPath((folder / "text.png").string())),
              std::nullopt);
    EXPECT_EQ(processor.imageCount(Url::fileURLWithPath((folder / "none.png").string())),
              std::nullopt);
    // No picture at all: it holds no image, which is not the same as a damaged picture.
    EXPECT_EQ(processor.imageCount(Url::fileURLWithPath((folder / "slides.xml").string())), 0u);
}

TEST_F(ProcessorFilesTest, InsaneRequestsGiveCannotCreateCanvasAndTouchNothing) {
    const auto source = picture();
    const double nan = std::nan("");
    // Each row gives the five values passed to makeRequest. NaN or infinity in any position, and
    // sizes such as 1e6 wide, 20000 x 20000 or 1e300, must all be refused the same way.
    const std::vector<std::array<double, 5>> requests = {
        {nan, 10, 1, 2, 3},      {10, INFINITY, 1, 2, 3},     {10, 10, nan, 2, 3},
        {10, 10, 1, nan, 3},     {10, 10, 1, 2, nan},         {1e6, 10, 1, 2, 3},
        {20000, 20000, 1, 2, 3}, {1e300, 1e300, 1e300, 2, 3},
    };
    for (const auto& values : requests) {
        const ProcessingResult result =
            WallpaperProcessor(outputFolder())
                .processSynchronously(
                    makeRequest(source, values[0], values[1], values[2], values[3], values[4]));
        ASSERT_FALSE(result.succeeded());
        EXPECT_EQ(result.error().processingError(), WallpaperProcessingError::cannotCreateCanvas);
        EXPECT_EQ(result.error().localizedDescription(),
                  "壁紙を加工するための画像を作成できません");
    }
    // Refused requests never reach the folder, so data is not even created.
    EXPECT_FALSE(fs::exists(folder / "data"));
}

// errorDescription and a ProcessingFailure built from the same code give the same fixed text, and
// such a failure carries no file-system error.
TEST(ProcessingErrorTest, MessagesAreTheFixedDescriptions) {
    EXPECT_EQ(errorDescription(WallpaperProcessingError::cannotWriteImage),
              "加工した壁紙を保存できません");
    const ProcessingFailure failure(WallpaperProcessingError::cannotWriteImage);
    EXPECT_EQ(failure.localizedDescription(), "加工した壁紙を保存できません");
    EXPECT_FALSE(failure.fileSystemError());
}

TEST_F(ProcessorFilesTest, UnwritableFolderGivesCannotWriteImageAndLeavesNothing) {
    // Root is not bound by the permission bits, so the write would not fail.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root can write into a read-only folder";
    }
    fs::create_directories(generated);
    // Read and search but no write for the owner, so nothing can be created inside.
    fs::permissions(generated, fs::perms::owner_read | fs::perms::owner_exec);
    const ProcessingResult result = render(picture());
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error().processingError(), WallpaperProcessingError::cannotWriteImage);
    // The failed write leaves no partial or temporary file behind.
    EXPECT_TRUE(filesBelow(generated).empty());
}

}  // namespace
}  // namespace quillhaven

namespace quillhaven {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Stock wallpapers are drawings. One is drawn at the size it covers, not at its own and
// then enlarged; one too long to draw in reasonable time is refused unread.
TEST(DrawingTest, ADrawingIsDrawnAtTheSizeItCoversAndALongOneIsRefused) {
    const TempFolder dir;
    const fs::path file = dir.path() / "drawing.svg";
    const QString path = QString::fromStdString(file.string());
    writeBytes(file, R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20">)"
                     R"(<rect width="15" height="20" fill="#ff0000"/>)"
                     R"(<rect x="15" width="15" height="20" fill="#0000ff"/></svg>)");
    // Covering 300x150 with a 30x20 drawing takes the larger scale, max(300 / 30, 150 / 20) = 10,
    // which gives 300x200 with the ratio kept.
    const auto drawn = ImageDecoder::decodeStill(path, QSize(300, 150));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->size(), QSize(300, 200));
    // The edge between the halves stays one pixel wide: drawn, not enlarged.
    EXPECT_EQ(QColor(drawn->pixel(149, 100)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(drawn->pixel(150, 100)), QColor(0, 0, 255));

    std::string padded = R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20">)";
    // The padding alone is maxDrawingBytes long, so the file as a whole is over the limit and
    // decodeStill returns nothing.
    padded += std::string(ImageDecoder::maxDrawingBytes, ' ') + "</svg>";
    writeBytes(file, padded);
    EXPECT_FALSE(ImageDecoder::decodeStill(path, QSize(300, 150)));
}

}  // namespace
}  // namespace quillhaven
