// Renders in a separate process: the same pictures as a render in the caller, and every way
// the render command can fail turned into one clear answer.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "render/isolated_render.h"
#include "tests/render/render_test_support.h"

namespace quillhaven {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using Kind = PictureProblem::Kind;

// Runs renders and surveys through the render command as a child process, via renderIsolated and
// surveyIsolated. It checks that they write the same bytes as WallpaperProcessor run in the
// caller, and that each kind of failure comes back as a PictureProblem naming the input's format.
// Shell scripts written by fakeCommand stand in for the command. Judging by them, the command
// writes the picture to descriptor 4 and a line such as "ok 10" to descriptor 5.
const std::string renderCommand = QUILLHAVEN_RENDER_BINARY;

class IsolatedRenderTest : public ::testing::Test {
protected:
    // A stand-in render command: a shell script with the given body.
    std::string fakeCommand(const std::string& body) {
        // The counter gives each script its own file, so several in one test do not overwrite each
        // other.
        const fs::path path = folder / ("fake-render-" + std::to_string(++fakes));
        // The stream is a temporary, so it is closed at the end of the statement, before the
        // script is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }
    // The folder is never created here, so EveryEndOfTheCommandIsOneClearFailure can check that a
    // failed render leaves nothing behind.
    Url out() const { return Url::directoryURLWithPath((folder / "out").string()); }

    TempFolder folder;
    int fakes = 0;
};

TEST_F(IsolatedRenderTest, DrawsTheSamePixelsAsARenderInTheCaller) {
    const fs::path picture = savePng(
        verticalStripes(40, 30, {QColor(200, 20, 20), QColor(20, 200, 20)}), folder / "p.png");
    WallpaperProcessingRequest spanned = makeRequest(picture, 60, 40, 2, 5, 4);
    // The panel at the right of a monitor twice its height, drawn with a tiled picture.
    spanned.span = SpanLayout{200, 160, 80, 0, 100, 80, {PictureStyle::tiled, 0x102030, 0, {}},
                              {SpanRegion{0, 0, 80, 160, 40, 80, 0, 0, 40, 80}}};
    // Runs a plain request and one with a span layout. Both must match the caller's output byte
    // for byte and land in the generated folder.
    for (const WallpaperProcessingRequest& request :
         {makeRequest(picture, 60, 40, 2, 5, 4), spanned}) {
        const ProcessingResult isolated = renderIsolated(renderCommand, request, out());
        ASSERT_TRUE(isolated.succeeded()) << isolated.error().localizedDescription();
        const ProcessingResult inCaller = WallpaperProcessor(out()).processSynchronously(request);
        ASSERT_TRUE(inCaller.succeeded());
        EXPECT_EQ(readBytes(isolated.value().path()), readBytes(inCaller.value().path()));
        EXPECT_TRUE(WallpaperProcessor(out()).isGeneratedWallpaper(isolated.value()));
    }
}

TEST_F(IsolatedRenderTest, EveryEndOfTheCommandIsOneClearFailure) {
    const fs::path picture = savePng(solid(8, 8, QColor(1, 2, 3)), folder / "p.png");
    struct Case {
        const char* name;
        std::string command;
        Kind kind;
    };
    const std::vector<Case> cases = {
        {"crashes", fakeCommand("kill -SEGV $$"), Kind::crashed},
        {"hangs", fakeCommand("exec sleep 30"), Kind::timedOut},
        {"runs out of CPU time", fakeCommand("kill -XCPU $$"), Kind::timedOut},
        {"says nothing", fakeCommand("exit 0"), Kind::crashed},
        {"says nonsense", fakeCommand("echo 'ok many' >&5"), Kind::crashed},
        {"fails after reporting", fakeCommand("echo 'ok 10' >&5; exit 3"), Kind::crashed},
        {"is missing", (folder / "nowhere").string(), Kind::crashed},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const ProcessingResult result = renderIsolated(
            c.command, makeRequest(picture, 60, 40, 1, 5, 4), out(), std::chrono::milliseconds(500));
        ASSERT_FALSE(result.succeeded()) << c.name;
        ASSERT_TRUE(result.error().pictureProblem()) << c.name;
        EXPECT_EQ(result.error().pictureProblem()->kind, c.kind) << c.name;
        // The format comes from the input picture, even though the failing command never reads it.
        EXPECT_EQ(result.error().pictureProblem()->format, "PNG") << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
        EXPECT_FALSE(fs::exists(folder / "out")) << c.name;
    }
}

TEST_F(IsolatedRenderTest, AReportOfAWriteLongerThanTheFileIsRefused) {
    const fs::path picture = savePng(solid(8, 8, QColor(1, 2, 3)), folder / "p.png");
    // The script writes 3 bytes but reports 4. The mismatch is refused as a write error, and no
    // partial file may remain.
    const ProcessingResult result =
        renderIsolated(fakeCommand("printf 'abc' >&4; echo 'ok 4' >&5"),
                       makeRequest(picture, 60, 40, 1, 5, 4), out());
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error().processingError(), WallpaperProcessingError::cannotWriteImage);
    EXPECT_TRUE(filesBelow(folder / "out").empty());
}

TEST_F(IsolatedRenderTest, SurveysAndRefusalsComeBackWithTheirReasons) {
    savePng(solid(8, 8, QColor(1, 2, 3)), folder / "p.png");
    writeBytes(folder / "cut.png", readBytes(folder / "p.png").substr(0, 40));
    writeBytes(folder / "notes.xml", "<background></background>\n");
    // 4096 identical bytes match no picture format, but the ".jpg" name makes the caller report a
    // damaged JPEG.
    writeBytes(folder / "random.jpg", std::string(4096, '\x5a'));
    writeBytes(folder / "two.gif", twoFrameGif());
    // A FIFO named ".png" must be reported as unopenable rather than leaving the survey blocked on
    // it.
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    struct Case {
        const char* file;
        std::optional<std::size_t> count;
        PictureProblem problem;  // why it is not rendered
    };
    const std::vector<Case> cases = {
        {"p.png", 1, {}},
        {"two.gif", 2, {Kind::animated, "GIF"}},
        {"notes.xml", 0, {Kind::notAPicture, ""}},
        // No picture by its content, but one by its name: a damaged one, as in the caller.
        {"random.jpg", std::nullopt, {Kind::damaged, "JPEG"}},
        // The header alone reads well.
        {"cut.png", 1, {Kind::damaged, "PNG"}},
        {"fifo.png", std::nullopt, {Kind::unopenable, ""}},
        {"missing.png", std::nullopt, {Kind::unopenable, ""}},
    };
    for (const Case& c : cases) {
        const Url url = Url::fileURLWithPath((folder / c.file).string());
        const PictureSurvey survey = surveyIsolated(renderCommand, url);
        EXPECT_EQ(survey.imageCount, c.count) << c.file;
        // The problem is checked only when no count came back. For two.gif and cut.png it matters
        // only for the render's message.
        if (!c.count) {
            EXPECT_EQ(survey.problem, c.problem) << c.file;
        }
        const ProcessingResult render =
            renderIsolated(renderCommand, makeRequest(folder / c.file, 60, 40, 1, 5, 4), out());
        // Only p.png has one image and no problem, so every other file must fail, with the same
        // wording its problem gives.
        if (c.count == 1u && c.problem == PictureProblem{}) {
            EXPECT_TRUE(render.succeeded()) << c.file;
            continue;
        }
        ASSERT_FALSE(render.succeeded()) << c.file;
        EXPECT_EQ(render.error().localizedDescription(), c.problem.description()) << c.file;
    }
}

}  // namespace
}  // namespace quillhaven
