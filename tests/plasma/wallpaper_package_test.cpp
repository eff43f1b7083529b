// Which picture Plasma shows for a wallpaper package, an Image that names one, and a desktop
// that names none: synthetic packages laid out as Plasma's own are.

#include "platform/plasma/wallpaper_package.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <iterator>

#include "tests/support/temp_folder.h"

namespace quillhaven::plasma {
namespace {

// Next's sizes, as Debian 12 and 13 ship them; Plasma 6.7 ships only three.
const char* const nextSizes[] = {"1024x768",  "1080x1920", "1280x1024", "1280x800",  "1366x768",
                                 "1440x900",  "1600x1200", "1680x1050", "1920x1080", "1920x1200",
                                 "2560x1440", "2560x1600", "3200x1800", "3200x2000", "360x720",
                                 "3840x2160", "440x247",   "5120x2880", "720x1440"};

// Each test gets a fresh temporary folder holding user and system wallpaper folders, a
// look-and-feel folder and a kdeglobals path, with Next already packaged in light and dark
// versions at all nineteen sizes.
class WallpaperPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The home folder is listed before the usr folder, and the name lookup test expects a
        // package in home to win over one with the same name in usr.
        folders.wallpapers << root("home/wallpapers") << root("usr/wallpapers");
        folders.lookAndFeel << root("usr/look-and-feel");
        // Only the path is set here; tests that need a kdeglobals file write it themselves.
        folders.kdeGlobals = root("config/kdeglobals");
        package("usr/wallpapers/Next", true);
    }
    QString root(const QString& path) const {
        return QString::fromStdString(temp.path().string()) + QLatin1Char('/') + path;
    }
    void write(const QString& path, const QByteArray& text) const {
        // Creates every folder above the file first, so callers can write deep package paths in
        // one call.
        QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
        QFile file(path);
        // As a gtest assertion in a void helper, a failure returns from this helper only, and the
        // test keeps running.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The count defaults to the size of nextSizes so the default argument fits; passing another
    // array deduces the count from it instead.
    template <std::size_t count = std::size(nextSizes)>
    void package(const QString& path, bool dark,
                 const char* const (&sizes)[count] = nextSizes) const {
        for (const char* size : sizes) {
            write(root(path) + "/contents/images/" + size + ".png", "png");
            if (dark) {
                write(root(path) + "/contents/images_dark/" + size + ".png", "png");
            }
        }
        // The metadata file is written after the pictures and holds an empty JSON object.
        write(root(path) + "/metadata.json", "{}");
    }
    QString picture(const QString& package, const char* set, const char* size) const {
        return root(package) + "/contents/" + set + "/" + size + ".png";
    }

    testing::TempFolder temp;
    PackageFolders folders;
};

TEST_F(WallpaperPackageTest, ThePictureIsTheOnePlasmaPicksForThePanel) {
    const QString next = root("usr/wallpapers/Next");
    struct Case {
        QSize panel;
        const char* expected;
    };
    // Aspect ratio first, then the width, a smaller picture (scaled up) counting double.
    const Case cases[] = {{{3024, 1964}, "3200x2000"}, {{3456, 2234}, "3200x2000"},
                          {{1920, 1080}, "1920x1080"}, {{2560, 1664}, "2560x1600"},
                          {{1080, 1920}, "1080x1920"}, {{}, "1920x1080"}};
    // Worked example: 3024x1964 has a ratio of about 1.54, and several sizes share 1.6. The 3200
    // width is 176 above the panel, while 2560 is 464 below and counts as 928, so 3200x2000 wins.
    // An empty panel gets 1920x1080.
    for (const Case& c : cases) {
        EXPECT_EQ(preferredPictureInPackage(next, c.panel, false),
                  picture("usr/wallpapers/Next", "images", c.expected))
            << c.panel.width() << "x" << c.panel.height();
    }
    // Asking for dark pictures picks the same size from images_dark.
    EXPECT_EQ(preferredPictureInPackage(next, {3024, 1964}, true),
              picture("usr/wallpapers/Next", "images_dark", "3200x2000"));
    package("usr/wallpapers/LightOnly", false);
    // LightOnly has no images_dark folder, so a dark request falls back to the light picture.
    EXPECT_EQ(preferredPictureInPackage(root("usr/wallpapers/LightOnly"), {1920, 1080}, true),
              picture("usr/wallpapers/LightOnly", "images", "1920x1080"));

    const char* const next67[] = {"1440x2960", "5120x2880", "7680x2160"};
    package("usr/wallpapers/Next67", true, next67);
    // With only three sizes, aspect ratio decides. 1920x1080 matches 5120x2880's 16:9 exactly, so
    // the much larger picture still wins. 5120x1440 is about 3.56, which matches 7680x2160.
    const Case few[] = {{{3024, 1964}, "5120x2880"}, {{1920, 1080}, "5120x2880"},
                        {{1080, 1920}, "1440x2960"}, {{5120, 1440}, "7680x2160"}};
    for (const Case& c : few) {
        EXPECT_EQ(preferredPictureInPackage(root("usr/wallpapers/Next67"), c.panel, true),
                  picture("usr/wallpapers/Next67", "images_dark", c.expected))
            << c.panel.width() << "x" << c.panel.height();
    }
}

TEST_F(WallpaperPackageTest, AnImageValueNamesAPackageByFolderUrlOrName) {
    const QString next = root("usr/wallpapers/Next");
    EXPECT_EQ(wallpaperPackageFolder("Next", folders), next);
    // A folder path with a trailing slash and a file URL both resolve to the same folder, without
    // the slash.
    EXPECT_EQ(wallpaperPackageFolder(next + "/", folders), next);
    EXPECT_EQ(wallpaperPackageFolder("file://" + next + "/", folders), next);
    // The user's own folder comes first.
    package("home/wallpapers/Next", false);
    EXPECT_EQ(wallpaperPackageFolder("Next", folders), root("home/wallpapers/Next"));
    // An unknown name, a picture file, a remote URL, an empty value and a folder that is not a
    // package all yield no package.
    for (const QString& other : {QString("Missing"), picture("usr/wallpapers/Next", "images", "1920x1080"),
                                 QString("https://example.org/Next"), QString(), root("usr")}) {
        EXPECT_EQ(wallpaperPackageFolder(other, folders), std::nullopt) << other.toStdString();
    }
}

TEST_F(WallpaperPackageTest, NoImageMeansTheLookAndFeelsDefaultInItsColourScheme) {
    // Breeze by default, naming Next.
    write(root("usr/look-and-feel/org.kde.breeze.desktop/contents/defaults"),
          "[kdeglobals][General]\nColorScheme=BreezeLight\n\n[Wallpaper]\nImage=Next\n");
    // No kdeglobals file exists yet, so Breeze's defaults are read, and its light scheme means
    // light pictures.
    EXPECT_EQ(defaultWallpaperPackage(folders), root("usr/wallpapers/Next"));
    EXPECT_FALSE(prefersDarkPictures(folders));

    // Another look-and-feel with its own package, and a dark colour scheme.
    package("usr/wallpapers/Distro", true);
    write(root("usr/look-and-feel/org.distro.desktop/contents/defaults"),
          "[Wallpaper][$i]\nImage=Distro\n");
    // The file names no colour scheme, only a dark window background of 32,35,38, and the test
    // expects that alone to make dark pictures preferred.
    write(folders.kdeGlobals,
          "[Colors:Window]\nBackgroundNormal=32,35,38\n\n[KDE]\nLookAndFeelPackage=org.distro.desktop\n");
    EXPECT_EQ(defaultWallpaperPackage(folders), root("usr/wallpapers/Distro"));
    EXPECT_TRUE(prefersDarkPictures(folders));

    // A look-and-feel naming nothing usable falls back to Next.
    write(root("usr/look-and-feel/org.distro.desktop/contents/defaults"), "[Wallpaper]\nImage=Gone\n");
    EXPECT_EQ(defaultWallpaperPackage(folders), root("usr/wallpapers/Next"));
}

}  // namespace
}  // namespace quillhaven::plasma
