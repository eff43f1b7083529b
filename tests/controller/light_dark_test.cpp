// A desktop with a light and a dark picture (GNOME's picture-uri and picture-uri-dark): both
// are processed, followed and given back together; and so is the lock screen's own picture.

#include <filesystem>
#include <fstream>
#include <functional>

#include "controller/preference_keys.h"
#include "tests/controller/controller_test_support.h"

namespace quillhaven::testing {
namespace {

using Colour = std::tuple<int, int, int>;
const Colour lightColour{40, 120, 200};
const Colour darkColour{10, 20, 30};
const Colour newColour{200, 100, 0};

class LightAndDark : public ControllerTest {
protected:
    void SetUp() override {
        desktop.workspace->setKeepsNativeSettings(true);
        desktop.workspace->setKeepsDarkPicture(true);
        writePng(picturesFolder / "dark.png", 32, 20, 10, 20, 30);
        show(userPicture("light.png"));
        desktop.workspace->setNativeSetting("builtin", "dark", dark().path());
        before = settings();
    }
    Url dark() const { return Url::fileURLWithPath((picturesFolder / "dark.png").string()); }
    NativePictureSettings settings() { return *desktop.workspace->nativeSettings(builtin); }
    std::optional<Url> shownDark() { return desktop.workspace->darkDesktopImageURL(builtin); }
    // Both pictures are processed copies, each of the picture with the colour given.
    void expectProcessedPair(Colour light, Colour darkOne) {
        const auto lightShown = shownGenerated();
        const auto darkShown = shownDark();
        ASSERT_TRUE(lightShown && darkShown) << controller->statusMessage();
        ASSERT_TRUE(processor->isGeneratedWallpaper(*darkShown));
        EXPECT_NE(lightShown->path(), darkShown->path());
        EXPECT_EQ(colourBelowBand(*lightShown), light);
        EXPECT_EQ(colourBelowBand(*darkShown), darkOne);
    }
    void switchOn() {
        controller->setEffectEnabled(true);
        drain();
    }
    void poll() {
        desktop.scheduler->advanceBy(ChangeMonitor::pollInterval);
        drain();
    }

    NativePictureSettings before;
};

TEST_F(LightAndDark, BothAreProcessedSetTogetherAndGivenBackExactly) {
    create();
    switchOn();
    ASSERT_TRUE(controller->isEnabled()) << controller->statusMessage();
    expectProcessedPair(lightColour, darkColour);
    ASSERT_EQ(desktop.workspace->setCalls().size(), 1U) << "one set for the pair";
    EXPECT_TRUE(desktop.workspace->setCalls()[0].dark);
    EXPECT_EQ(storedString(preference_keys::originalDarkWallpaper), dark().path());
    EXPECT_EQ(generatedFiles().size(), 2U);

    // A new run finds the pair still showing and processes it again from the record, not
    // from the copies.
    controller.reset();
    create();
    controller->applyCurrentWallpaper(true);
    drain();
    expectProcessedPair(lightColour, darkColour);
    EXPECT_EQ(generatedFiles().size(), 2U) << "the earlier pair is cleaned up";

    controller->setEffectEnabled(false);
    EXPECT_EQ(settings(), before);
    EXPECT_TRUE(generatedFiles().empty());
    EXPECT_FALSE(storedString(preference_keys::originalDarkWallpaper));
}

TEST_F(LightAndDark, ChangesWhileOnAreFollowedAndComeBack) {
    struct Case {
        const char* name;
        std::function<void()> change;
        // What shows after the next check: a processed pair of these colours, or (none) the
        // user's own pictures as they are, with the effect still on.
        std::optional<std::pair<Colour, Colour>> processed;
        std::function<void(NativePictureSettings&)> expectBack;
    };
    const std::filesystem::path newDark = picturesFolder / "new dark.png";
    writePng(newDark, 32, 20, 200, 100, 0);
    const std::filesystem::path damaged = picturesFolder / "damaged.png";
    std::ofstream(damaged) << "not a picture";
    const Case cases[] = {
        {"only the dark picture",
         [&] { desktop.workspace->setNativeSetting("builtin", "dark", newDark.string()); },
         std::pair{lightColour, newColour},
         [&](NativePictureSettings& s) { s["dark"] = newDark.string(); }},
        {"only the light picture",
         [&] {
             desktop.workspace->setPicture("builtin", Url::fileURLWithPath(newDark.string()),
                                           desktop.workspace->options("builtin"));
         },
         std::pair{newColour, darkColour},
         [&](NativePictureSettings& s) { s["picture"] = newDark.string(); }},
        {"a damaged dark picture",
         [&] { desktop.workspace->setNativeSetting("builtin", "dark", damaged.string()); },
         std::nullopt, [&](NativePictureSettings& s) { s["dark"] = damaged.string(); }},
    };
    create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switchOn();
        ASSERT_TRUE(controller->isEnabled()) << controller->statusMessage();
        c.change();
        poll();
        EXPECT_TRUE(controller->isEnabled());
        NativePictureSettings expected = before;
        c.expectBack(expected);
        if (c.processed) {
            expectProcessedPair(c.processed->first, c.processed->second);
        } else {
            EXPECT_EQ(settings(), expected) << "the user's own pair shows as they chose it";
            EXPECT_NE(controller->statusMessage().find(damaged.string()), std::string::npos)
                << controller->statusMessage();
            const std::size_t sets = desktop.workspace->setCalls().size();
            poll();
            EXPECT_EQ(desktop.workspace->setCalls().size(), sets) << "not tried at every check";
        }
        controller->setEffectEnabled(false);
        EXPECT_EQ(settings(), expected);
        // Back to the start for the next case.
        ASSERT_TRUE(desktop.workspace->restoreNativeSettings(before, builtin).succeeded());
    }
}

TEST_F(LightAndDark, ADarkKeyNamingTheLightPictureGetsOneCopy) {
    desktop.workspace->setNativeSetting("builtin", "dark", userPicture("light.png").path());
    before = settings();
    create();
    switchOn();
    ASSERT_TRUE(shownGenerated()) << controller->statusMessage();
    EXPECT_EQ(shownDark(), shownGenerated()) << "one picture serves both schemes";
    EXPECT_FALSE(desktop.workspace->setCalls().back().dark);
    EXPECT_EQ(generatedFiles().size(), 1U);
    controller->setEffectEnabled(false);
    EXPECT_EQ(settings(), before);
}

// The lock screen's own picture (Plasma's screen locker), processed with the desktop's.
class LockScreen : public ControllerTest {
protected:
    void SetUp() override {
        desktop.workspace->setKeepsNativeSettings(true);
        desktop.workspace->setKeepsLockScreen(true);
        show(userPicture("light.png"));
    }
    std::optional<Url> shownLock() { return desktop.workspace->lockScreenImageURL(builtin); }
    NativePictureSettings settings() { return *desktop.workspace->nativeSettings(builtin); }
};

TEST_F(LockScreen, ItsPictureIsProcessedOrLeftAndComesBack) {
    const std::filesystem::path own = picturesFolder / "lock.png";
    writePng(own, 32, 20, 200, 100, 0);
    const std::filesystem::path damaged = picturesFolder / "damaged lock.png";
    std::ofstream(damaged) << "not a picture";
    struct Case {
        const char* name;
        std::string lock;
        std::size_t files;                 // generated pictures kept
        std::optional<Colour> lockColour;  // none: the lock screen is left as it was
    };
    const Case cases[] = {
        {"the desktop's picture: one copy serves both", userPicture("light.png").path(), 1,
         lightColour},
        {"a picture of its own", own.string(), 2, newColour},
        {"one that cannot be processed", damaged.string(), 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.workspace->setNativeSetting("builtin", "lock", c.lock);
        const NativePictureSettings before = settings();
        create();
        controller->setEffectEnabled(true);
        drain();
        ASSERT_TRUE(controller->isEnabled()) << controller->statusMessage();
        EXPECT_FALSE(controller->hasError());
        EXPECT_EQ(colourBelowBand(*shownGenerated()), lightColour);
        if (c.lockColour) {
            ASSERT_TRUE(shownLock() && processor->isGeneratedWallpaper(*shownLock()));
            EXPECT_EQ(colourBelowBand(*shownLock()), *c.lockColour);
        } else {
            EXPECT_EQ(shownLock(), Url::fileURLWithPath(c.lock));
        }
        EXPECT_EQ(generatedFiles().size(), c.files);
        // Nothing to redo at the next check.
        const std::size_t sets = desktop.workspace->setCalls().size();
        desktop.scheduler->advanceBy(ChangeMonitor::pollInterval);
        drain();
        EXPECT_EQ(desktop.workspace->setCalls().size(), sets);

        controller->setEffectEnabled(false);
        EXPECT_EQ(settings(), before);
        EXPECT_TRUE(generatedFiles().empty());
        controller.reset();
    }
}

// The lock screen shows one picture on every screen: the band only while the panel is alone.
TEST_F(LockScreen, WithAMonitorBesideThePanelItShowsTheUsersOwn) {
    const std::filesystem::path own = picturesFolder / "lock.png";
    writePng(own, 32, 20, 200, 100, 0);
    desktop.workspace->setNativeSetting("builtin", "lock", own.string());
    const NativePictureSettings before = settings();
    create();
    controller->setEffectEnabled(true);
    drain();
    ASSERT_TRUE(shownLock() && processor->isGeneratedWallpaper(*shownLock()));

    Display external = FakeDisplayService::plainDisplay("external", 1920, 1080, 1, 64, 0);
    desktop.displays->plug(external);
    desktop.scheduler->advanceBy(ChangeMonitor::changeSettleDelay);
    drain();
    EXPECT_EQ(shownLock(), Url::fileURLWithPath(own.string()));
    EXPECT_TRUE(shownGenerated());

    desktop.displays->unplug("external");
    desktop.scheduler->advanceBy(ChangeMonitor::changeSettleDelay);
    drain();
    ASSERT_TRUE(shownLock() && processor->isGeneratedWallpaper(*shownLock()));
    EXPECT_EQ(colourBelowBand(*shownLock()), newColour);

    controller->setEffectEnabled(false);
    EXPECT_EQ(settings(), before);
}

}  // namespace
}  // namespace quillhaven::testing
