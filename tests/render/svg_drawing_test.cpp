// Drawings that reach outside themselves or past the raster bounds: nothing they name is
// opened, embedded pictures keep the budgets, and a compressed one is measured inflated.

#include <gtest/gtest.h>

#include <QBuffer>

#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>

#include "render/image_decoder.h"
#include "render/svg_drawing.h"
#include "tests/render/render_test_support.h"

namespace quillhaven {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using Kind = PictureProblem::Kind;

// The drawing every case builds on is 4×2 and filled with green. A centre pixel that stays green
// means nothing the drawing referred to was drawn over it.
const std::string svgOpen =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
    R"(width="4" height="2"><rect width="4" height="2" fill="#00ff00"/>)";

// Compresses text into a gzip stream: 16 + MAX_WBITS makes zlib write a gzip wrapper. deflateBound
// sizes the output so that a single Z_FINISH call can hold the whole stream, and the string is
// then trimmed to total_out.
std::string gzip(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string dataUri(const std::string& png) {
    return "data:image/png;base64," + QByteArray::fromStdString(png).toBase64().toStdString();
}

TEST(SvgDrawingTest, OutsideReferencesAreNeverOpenedAndEmbeddedPicturesKeepTheBudgets) {
    const TempFolder dir;
    const fs::path fifo = dir.path() / "pipe.png";
    // Opening a named pipe for reading blocks until a writer appears, and none ever does. A
    // decoder that followed a reference to it would stall the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string redPng = readBytes(savePng(solid(4, 2, QColor(255, 0, 0)), dir / "red.png"));
    const std::string image = R"(<image width="4" height="2" xlink:href=")";
    struct Case {
        const char* name;
        std::string body;
        std::optional<QColor> colour;  // at the centre; none when refused
        // Read only when colour is empty, that is, when the case expects the drawing to be
        // refused.
        Kind refusal = Kind::damaged;
    };
    // Green means the reference was ignored. Red means the embedded PNG was drawn, and blue means
    // a use inside the same drawing was drawn. The bomb is a PNG header claiming 60000×60000
    // pixels, which must be refused as too large.
    const std::vector<Case> cases = {
        {"a file, four times", image + (dir / "red.png").string() + R"("/>)" + image + "red.png\"/>" +
             image + "file://" + (dir / "red.png").string() + "\"/>" + image + "../red.png\"/>",
         QColor(0, 255, 0)},
        {"a FIFO", image + fifo.string() + R"("/>)", QColor(0, 255, 0)},
        {"a device", R"(<image width="4" height="2" href="/dev/zero"/>)", QColor(0, 255, 0)},
        {"the network", image + R"(https://example.org/p.png"/>)", QColor(0, 255, 0)},
        {"a style sheet", "", QColor(0, 255, 0)},
        {"another drawing by use", R"(<use xlink:href="other.svg#r"/>)", QColor(0, 255, 0)},
        {"an embedded picture", image + dataUri(redPng) + R"("/>)", QColor(255, 0, 0)},
        {"a local use", R"(<defs><rect id="b" width="4" height="2" fill="#0000ff"/></defs>)"
                        R"(<use xlink:href="#b"/>)",
         QColor(0, 0, 255)},
        {"an embedded bomb", image + dataUri(forgedHugePngHeader(60000, 60000)) + R"("/>)",
         std::nullopt, Kind::tooLarge},
    };
    for (const Case& c : cases) {
        std::string text = svgOpen + c.body + "</svg>";
        // The style sheet case replaces the whole text. Both the processing instruction and the
        // @import name the pipe.
        if (std::string(c.name) == "a style sheet") {
            text = "<?xml-stylesheet type=\"text/css\" href=\"" + fifo.string() + "\"?>" + svgOpen +
                   "<style>@import url(" + fifo.string() + ");</style></svg>";
        }
        const fs::path file = dir / "drawing.svg";
        writeBytes(file, text);
        const auto started = std::chrono::steady_clock::now();
        // The 4×2 drawing is asked for at 8×4, so a successful draw is twice its size and its
        // centre is (4, 2).
        const ImageDecoder::Decoded drawn =
            ImageDecoder::decodeWithin(QString::fromStdString(file.string()), QSize(8, 4), 0);
        // Catches a decoder that blocks on the pipe or the device, or waits on the network, before
        // answering.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
        if (!c.colour) {
            EXPECT_FALSE(drawn.image) << c.name;
            // A refusal carries both its kind and the format name.
            EXPECT_EQ(drawn.problem, (PictureProblem{c.refusal, "SVG"})) << c.name;
            continue;
        }
        ASSERT_TRUE(drawn.image) << c.name;
        EXPECT_EQ(drawn.image->size(), QSize(8, 4)) << c.name;
        EXPECT_EQ(drawn.image->pixelColor(4, 2), *c.colour) << c.name;
    }
}

TEST(SvgDrawingTest, ACompressedDrawingIsMeasuredInflatedWithoutInflatingTheRest) {
    // The padded drawing below holds 64 MiB of spaces inside a comment, which is larger than every
    // one of these limits.
    const DrawingBounds bounds{1 << 20, 1 << 20, 1 << 20, 1024};
    const std::string drawing = svgOpen + "</svg>";
    // Gzip squeezes this padding into a few bytes. The refusal of its compressed form can
    // therefore only come from measuring the text as it inflates.
    std::string padded = svgOpen + "<!--" + std::string(64 << 20, ' ') + "--></svg>";
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<Kind> refusal;
    };
    const std::vector<Case> cases = {
        {"small", gzip(drawing), std::nullopt},
        {"inflating to 64 MB", gzip(padded), Kind::tooLarge},
        {"cut short", gzip(drawing).substr(0, 30), Kind::damaged},
        {"plain and long", padded, Kind::tooLarge},
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(QByteArray::fromStdString(c.bytes));
        buffer.open(QIODevice::ReadOnly);
        // Either the drawing's text comes back, or the kind of problem that stopped it is
        // returned.
        const Result<QByteArray, Kind> text = boundedDrawing(buffer, bounds);
        if (c.refusal) {
            ASSERT_FALSE(text.succeeded()) << c.name;
            EXPECT_EQ(text.error(), *c.refusal) << c.name;
        } else {
            ASSERT_TRUE(text.succeeded()) << c.name;
            EXPECT_TRUE(text.value().contains("<rect")) << c.name;
        }
    }
}

}  // namespace
}  // namespace quillhaven
