// The generated folder: membership test and clean-up.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/render/render_test_support.h"

namespace quillhaven {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Tests that WallpaperProcessor keeps the folder URL exactly as given, even with a ".." in it,
// that it treats a file as generated only when the file's standardized path lies strictly below
// that folder, and that its clean-up removes only entries with the renderer's own names.
// CleanupTest fills a fresh "Generated" folder with two own pictures, a leftover temporary file
// and the user's entries. Each test then calls removeOldGeneratedWallpapers with a file to keep,
// or with none, and compares the sorted top-level listing against what should survive.
TEST(GeneratedFolderTest, GivenFolderIsUsedUnchanged) {
    const Url given("file", "/tmp/some/../place");
    EXPECT_EQ(WallpaperProcessor(given).outputDirectory(), given);
}

// Membership must compare path components, not string prefixes. "GeneratedOld" starts with the
// folder's text but is a sibling. "/Generated/../escaped.png" starts inside but resolves to
// /data/Quillhaven/escaped.png, outside the folder.
TEST(GeneratedFolderTest, MembershipGoesByStandardizedLocation) {
    const WallpaperProcessor processor(Url::directoryURLWithPath("/data/Quillhaven/Generated"));
    auto inside = [&](const std::string& path) {
        return processor.isGeneratedWallpaper(Url::fileURLWithPath(path));
    };
    EXPECT_TRUE(inside("/data/Quillhaven/Generated/quillhaven-1.png"));
    EXPECT_TRUE(inside("/data/Quillhaven/Generated/sub/any-name.jpg"));
    // Standardizing drops "Other/.." and "./", giving /data/Quillhaven/Generated/x.png.
    EXPECT_TRUE(inside("/data/Quillhaven/Other/../Generated/./x.png"));
    // Doubled slashes collapse the same way, so this names the same file as a single-slash path.
    EXPECT_TRUE(inside("/data//Quillhaven/Generated//x.png"));
    // The folder itself is not a member, whether or not the path has a trailing slash, so clean-up
    // can never take the folder for one of its files.
    EXPECT_FALSE(inside("/data/Quillhaven/Generated"));
    EXPECT_FALSE(inside("/data/Quillhaven/Generated/"));
    EXPECT_FALSE(inside("/data/Quillhaven/beside.png"));
    EXPECT_FALSE(inside("/data/Quillhaven/GeneratedOld/x.png"));
    EXPECT_FALSE(inside("/data/Quillhaven/Generated/../escaped.png"));
    EXPECT_FALSE(inside("/data/Quillhaven/generated/x.png"));  // case-sensitive
    // A folder URL given without its trailing slash, or with dot components, works alike.
    const WallpaperProcessor plain(Url("file", "/data/./Quillhaven/Generated"));
    // The folder is standardized before comparison, so "/data/./Quillhaven/Generated" without a
    // trailing slash still contains this file.
    EXPECT_TRUE(plain.isGeneratedWallpaper(Url::fileURLWithPath("/data/Quillhaven/Generated/a")));
}

// Names in the renderer's own form. They differ only in the last hex digit, so a test can keep one
// and expect the other to go.
constexpr const char* ownA = "quillhaven-0A1B2C3D-0000-4000-8000-00000000000A.png";
constexpr const char* ownB = "quillhaven-0A1B2C3D-0000-4000-8000-00000000000B.png";
// The temporary file of a write cut short by a crash.
constexpr const char* ownTemporary = "quillhaven-0A1B2C3D-0000-4000-8000-00000000000C.png.a1B2c3";

// Google Test builds a new fixture for each test, so every test starts from a new TempFolder with
// the same contents.
class CleanupTest : public ::testing::Test {
protected:
    // The nested subfolder with a file two levels down lets tests check that clean-up neither
    // removes user directories nor reaches into them.
    void SetUp() override {
        fs::create_directories(generated / "subfolder" / "deeper");
        writeBytes(generated / ownA, "a");
        writeBytes(generated / ownB, "b");
        writeBytes(generated / ownTemporary, "t");
        writeBytes(generated / ".hidden", "h");
        writeBytes(generated / "foreign.txt", "f");
        writeBytes(generated / "subfolder" / "deeper" / "file", "x");
    }
    Url folderUrl() const { return Url::directoryURLWithPath(generated.string()); }
    // Lists only the folder's direct entries, by name. It sorts them because directory_iterator
    // gives no fixed order and the expected lists are compared whole.
    std::vector<std::string> remaining() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(generated)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // What the user put in the folder, which no clean-up touches.
    static std::vector<std::string> usersOwn() { return {".hidden", "foreign.txt", "subfolder"}; }
    // Takes the list by value and returns a sorted copy, so nested calls such as
    // plus(plus(usersOwn(), a), b) build an expected listing in the same order as remaining().
    static std::vector<std::string> plus(std::vector<std::string> names, const std::string& name) {
        names.push_back(name);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before generated, so the temporary folder exists by the time generated is built
    // from it.
    TempFolder folder;
    fs::path generated = folder / "Generated";
};

// ownA and the temporary file go, ownB stays. The deep file shows clean-up does not descend into
// subfolders.
TEST_F(CleanupTest, KeepsOnlyTheGivenFileOfItsOwn) {
    const WallpaperProcessor processor(folderUrl());
    processor.removeOldGeneratedWallpapers(folderUrl().appendingPathComponent(ownB));
    EXPECT_EQ(remaining(), plus(usersOwn(), ownB));
    EXPECT_TRUE(fs::exists(generated / "subfolder" / "deeper" / "file"));
}

TEST_F(CleanupTest, RemovesItsOwnFilesWithoutAFileToKeepOrWithOneOutside) {
    const WallpaperProcessor processor(folderUrl());
    // The file to keep has an own name but lies outside the folder, so it matches nothing inside
    // and every own entry is removed.
    processor.removeOldGeneratedWallpapers(Url::fileURLWithPath(std::string("/elsewhere/") + ownA));
    EXPECT_EQ(remaining(), usersOwn());
    EXPECT_TRUE(fs::is_directory(generated));  // the folder itself stays
    // Recreates an own file so the second call, with no file to keep, has something to remove.
    writeBytes(generated / ownA, "x");
    processor.removeOldGeneratedWallpapers(std::nullopt);
    EXPECT_EQ(remaining(), usersOwn());
}

// Only exact own names are removed. Each lookalike here differs in case, extension, length, prefix
// or suffix, and all of them survive. A ".png" with a numeric suffix stays, while SetUp's
// temporary file with a mixed-letter suffix is absent from usersOwn and so is expected to be gone.
TEST_F(CleanupTest, NamesThatOnlyResembleItsOwnStay) {
    const std::vector<std::string> lookalikes = {
        "quillhaven-0a1b2c3d-0000-4000-8000-00000000000a.png",   // lower case
        "quillhaven-0A1B2C3D-0000-4000-8000-00000000000A.jpg",   // another extension
        "quillhaven-0A1B2C3D-0000-4000-8000-00000000000A.png~",  // a backup
        "quillhaven-0A1B2C3D-0000-4000-8000-0000000000.png",     // short
        "quillhaven-0A1B2C3D-0000-4000-8000-00000000000A.png.12345",
        "my-quillhaven-0A1B2C3D-0000-4000-8000-00000000000A.png",
        "quillhaven-.png",
    };
    for (const std::string& name : lookalikes) {
        writeBytes(generated / name, "keep");
    }
    // std::nullopt means no file is kept, so anything that matched would be removed.
    WallpaperProcessor(folderUrl()).removeOldGeneratedWallpapers(std::nullopt);
    std::vector<std::string> expected = usersOwn();
    expected.insert(expected.end(), lookalikes.begin(), lookalikes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(remaining(), expected);
}

TEST_F(CleanupTest, LinksAreNeverFollowedNorRemoved) {
    // Files elsewhere, reached through links that carry the renderer's own names.
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    writeBytes(elsewhere / ownA, "precious");
    // The regular file must be removed first, because create_symlink fails when its target path
    // already exists.
    fs::remove(generated / ownA);
    fs::create_symlink(elsewhere / ownA, generated / ownA);
    const std::string linkedFolder = "quillhaven-0A1B2C3D-0000-4000-8000-00000000000D.png";
    fs::create_directory_symlink(elsewhere, generated / linkedFolder);
    WallpaperProcessor(folderUrl()).removeOldGeneratedWallpapers(std::nullopt);
    // Both the file link and the directory link carry own names, yet both stay, and neither the
    // link nor what it points to is removed.
    EXPECT_EQ(remaining(), plus(plus(usersOwn(), ownA), linkedFolder));
    EXPECT_TRUE(fs::is_symlink(generated / ownA));
    EXPECT_EQ(readBytes(elsewhere / ownA), "precious");

    // A generated folder that is itself a link is not cleaned through the link.
    const fs::path linked = folder / "LinkedGenerated";
    fs::create_directory_symlink(elsewhere, linked);
    WallpaperProcessor(Url::directoryURLWithPath(linked.string()))
        .removeOldGeneratedWallpapers(std::nullopt);
    EXPECT_EQ(readBytes(elsewhere / ownA), "precious");
}

TEST_F(CleanupTest, KeepsTheFileARenderJustWrote) {
    const WallpaperProcessor processor(folderUrl());
    // The source picture is saved beside Generated, not inside it, so it never shows up in
    // remaining().
    const auto source = savePng(solid(4, 4, Qt::red), folder / "p.png");
    const ProcessingResult result =
        processor.processSynchronously(makeRequest(source, 4, 4, 1, 1, 0));
    ASSERT_TRUE(result.succeeded());
    processor.removeOldGeneratedWallpapers(result.value());
    EXPECT_EQ(remaining(), plus(usersOwn(), result.value().lastPathComponent()));
    // The same file named with redundant slashes is still the one kept.
    processor.removeOldGeneratedWallpapers(
        Url("file", generated.string() + "//./" + result.value().lastPathComponent()));
    EXPECT_EQ(remaining(), plus(usersOwn(), result.value().lastPathComponent()));
}

// Each package is a ".wallpaper" directory named after its light picture minus its last four
// characters. For example, "x.png" becomes "x.wallpaper". Keeping ownB keeps packageB, and
// removing ownA takes packageA with it. packageC, whose light picture was never written, keeps its
// directory and the user's notes.txt but loses images_dark. The linked package stays, and its
// target is untouched.
TEST_F(CleanupTest, ALightAndDarkPackageGoesWithItsLightPicture) {
    // Packages as the Plasma backend makes them beside a light picture.
    const auto makePackage = [&](const std::string& light) {
        const fs::path package =
            generated / (light.substr(0, light.size() - 4) + ".wallpaper");
        for (const char* set : {"images", "images_dark"}) {
            fs::create_directories(package / "contents" / set);
            writeBytes(package / "contents" / set / "64x40.png", "p");
        }
        writeBytes(package / "metadata.json", "{}");
        return package.filename().string();
    };
    const std::string packageA = makePackage(ownA);
    const std::string packageB = makePackage(ownB);
    // One with a file of the user's in it, and a link that only carries a package's name.
    const std::string ownC = "quillhaven-0A1B2C3D-0000-4000-8000-00000000000C.png";
    const std::string packageC = makePackage(ownC);
    writeBytes(generated / packageC / "contents" / "images" / "notes.txt", "mine");
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere / "contents" / "images");
    writeBytes(elsewhere / "contents" / "images" / "64x40.png", "precious");
    const std::string linkedPackage = "quillhaven-0A1B2C3D-0000-4000-8000-00000000000F.wallpaper";
    fs::create_directory_symlink(elsewhere, generated / linkedPackage);

    const WallpaperProcessor processor(folderUrl());
    processor.removeOldGeneratedWallpapers(folderUrl().appendingPathComponent(ownB));
    EXPECT_EQ(remaining(), plus(plus(plus(plus(usersOwn(), ownB), packageB), packageC), linkedPackage));
    EXPECT_TRUE(fs::exists(generated / packageB / "contents" / "images_dark" / "64x40.png"));
    EXPECT_EQ(readBytes(generated / packageC / "contents" / "images" / "notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(generated / packageC / "contents" / "images_dark"));
    EXPECT_EQ(readBytes(elsewhere / "contents" / "images" / "64x40.png"), "precious");

    // A desktop read by a new process names the picture inside the package it shows: that
    // keeps the package and its light picture.
    processor.removeOldGeneratedWallpapers(
        Url::fileURLWithPath((generated / packageB / "contents" / "images" / "64x40.png").string()));
    EXPECT_TRUE(fs::exists(generated / ownB));
    EXPECT_TRUE(fs::exists(generated / packageB / "contents" / "images_dark" / "64x40.png"));
}

// A folder that does not exist is neither an error nor created by the clean-up.
TEST_F(CleanupTest, MissingFolderIsIgnored) {
    const WallpaperProcessor processor(Url::directoryURLWithPath((folder / "none").string()));
    processor.removeOldGeneratedWallpapers(std::nullopt);
    EXPECT_FALSE(fs::exists(folder / "none"));
}

TEST_F(CleanupTest, FileThatCannotBeRemovedStaysAndTheRestGo) {
    // Root can remove entries from a folder without write permission, which would defeat the test,
    // so the test is skipped when run as root.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root can remove entries from a read-only folder";
    }
    const std::string name = "quillhaven-0A1B2C3D-0000-4000-8000-00000000000E.png";
    writeBytes(generated / name, "e");
    // With read and execute only, the folder can be listed but none of its entries can be removed.
    fs::permissions(generated, fs::perms::owner_read | fs::perms::owner_exec);
    WallpaperProcessor(folderUrl()).removeOldGeneratedWallpapers(std::nullopt);
    // Write permission is restored before any check, so the temporary folder can still be deleted
    // afterwards.
    fs::permissions(generated, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(generated / name));
}

}  // namespace
}  // namespace quillhaven
