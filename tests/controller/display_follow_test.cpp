// Following the displays: the panel's mode, scale and rotation rendered for again; a monitor
// beside it left alone; the lid closed or the panel mirrored, and back.

#include <functional>

#include "controller/preference_keys.h"
#include "tests/controller/controller_test_support.h"

namespace quillhaven::testing {
namespace {

namespace keys = preference_keys;
using namespace std::chrono_literals;

using DisplayFollow = ControllerTest;

// A display notice is acted on once the settle delay after it has passed.
constexpr auto settle = quillhaven::ChangeMonitor::changeSettleDelay;

constexpr const char* panelAway = "ノッチのあるパネルが表示されるまで元の壁紙を表示しています";
constexpr const char* mirrored = "ミラーリング中は元の壁紙を表示しています";

// An external monitor to the panel's right, or over it when mirrored, primary either way.
Display externalMonitor(const Display& panel, bool mirroring = false) {
    Display external = FakeDisplayService::plainDisplay(
        "external", panel.geometry.width, panel.geometry.height, 1,
        mirroring ? panel.geometry.x : panel.geometry.x + panel.geometry.width, panel.geometry.y);
    external.isPrimary = true;
    return external;
}

struct PanelChange {
    const char* name;
    std::function<void(Display&)> change;
    std::pair<int, int> canvas;  // the new render's, in device pixels
};

class PanelChanges : public ControllerTest, public ::testing::WithParamInterface<PanelChange> {};

TEST_P(PanelChanges, AreRenderedForAgainWithinASecond) {
    createAndApply();
    const Url before = *shownGenerated();
    desktop.displays->update("builtin", GetParam().change);
    desktop.scheduler->advanceBy(settle);
    EXPECT_TRUE(controller->isBusy());
    drain();
    ASSERT_TRUE(shownGenerated());
    EXPECT_NE(*shownGenerated(), before);
    EXPECT_EQ(pictureSize(*shownGenerated()), GetParam().canvas);
    EXPECT_EQ(storedString(keys::originalWallpaper), userPicture().path());
    EXPECT_TRUE(controller->isEnabled());
    EXPECT_FALSE(controller->hasError());
    // Once rendered for, the new layout is left alone.
    desktop.scheduler->advanceBy(10s);
    EXPECT_EQ(desktop.scheduler->backgroundTasksStarted(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, PanelChanges,
    ::testing::Values(PanelChange{"mode", [](Display& d) { d.geometry.width = 80; }, {160, 80}},
                      PanelChange{"scale",
                                  [](Display& d) {
                                      d.geometry = Rect{0, 0, 128 / 1.5, 80 / 1.5};
                                      d.devicePixelRatio = 1.5;
                                  },
                                  {128, 80}},
                      PanelChange{
                          "rotation",
                          [](Display& d) { std::swap(d.geometry.width, d.geometry.height); },
                          {80, 128}},
                      PanelChange{"notch", [](Display& d) { d.notchHeight = 20; }, {128, 80}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DisplayFollow, AMonitorPluggedInBesideThePanelChangesNothing) {
    createAndApply();
    desktop.displays->plug(externalMonitor(builtin));
    desktop.scheduler->advanceBy(10s);
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(desktop.scheduler->backgroundTasksStarted(), 1u);
    EXPECT_TRUE(desktop.workspace->setCalls().empty());
    EXPECT_TRUE(shownGenerated());
}

struct PanelLeaving {
    const char* name;
    std::function<void(FakeDisplayService&, const Display&)> leave;
    const char* status;
};

class PanelLeavings : public ControllerTest, public ::testing::WithParamInterface<PanelLeaving> {};

TEST_P(PanelLeavings, ShowTheUsersPictureUntilThePanelComesBack) {
    createAndApply();
    GetParam().leave(*desktop.displays, builtin);
    desktop.scheduler->advanceBy(settle);
    EXPECT_EQ(desktop.workspace->picture("builtin"), userPicture());
    EXPECT_EQ(desktop.workspace->options("builtin"), userOptions());
    EXPECT_TRUE(controller->isEnabled());
    EXPECT_TRUE(desktop.defaults->boolForKey(keys::enabled));
    EXPECT_EQ(controller->statusMessage(), GetParam().status);
    EXPECT_FALSE(controller->hasError());
    EXPECT_TRUE(generatedFiles().empty());

    // Meanwhile the user chooses another picture, which is what comes back processed.
    const Url chosen = userPicture("chosen.png", 20, 30);
    show(chosen);
    desktop.scheduler->advanceBy(10s);
    EXPECT_EQ(desktop.scheduler->backgroundTasksStarted(), 1u);
    EXPECT_EQ(desktop.workspace->picture("builtin"), chosen);

    desktop.displays->setScreens({builtin});
    desktop.displays->announce();
    desktop.scheduler->advanceBy(settle);
    drain();
    EXPECT_TRUE(shownGenerated());
    EXPECT_EQ(storedString(keys::originalWallpaper), chosen.path());
    EXPECT_EQ(controller->statusMessage(), effectOn);

    controller->setEffectEnabled(false);
    EXPECT_EQ(desktop.workspace->picture("builtin"), chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, PanelLeavings,
    ::testing::Values(PanelLeaving{"lid",
                                   [](FakeDisplayService& displays, const Display& panel) {
                                       displays.plug(externalMonitor(panel));
                                       displays.unplug("builtin");
                                   },
                                   panelAway},
                      PanelLeaving{"mirror",
                                   [](FakeDisplayService& displays, const Display& panel) {
                                       displays.plug(externalMonitor(panel, true));
                                   },
                                   mirrored}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DisplayFollow, SwitchedOffWhileAsideTheEffectIsOffAndStaysOff) {
    createAndApply();
    desktop.displays->plug(externalMonitor(builtin, true));
    desktop.scheduler->advanceBy(settle);
    controller->setEffectEnabled(false);
    EXPECT_FALSE(controller->isEnabled());
    EXPECT_FALSE(desktop.defaults->boolForKey(keys::enabled));
    EXPECT_EQ(controller->statusMessage(), "元の壁紙に戻しました");
    desktop.displays->unplug("external");
    desktop.scheduler->advanceBy(10s);
    EXPECT_EQ(desktop.workspace->picture("builtin"), userPicture());
    EXPECT_EQ(desktop.scheduler->backgroundTasksStarted(), 1u);
}

TEST_F(DisplayFollow, StartedWithTheLidClosedTheEffectWaitsForThePanel) {
    desktop.defaults->setBool(true, keys::enabled);
    show(userPicture());
    desktop.displays->setScreens({externalMonitor(builtin)});
    create();
    EXPECT_TRUE(controller->isEnabled());
    EXPECT_FALSE(controller->hasError());
    EXPECT_EQ(controller->statusMessage(), panelAway);
    EXPECT_EQ(desktop.scheduler->backgroundTasksStarted(), 0u);
    EXPECT_TRUE(desktop.workspace->setCalls().empty());

    desktop.displays->plug(builtin);
    desktop.scheduler->advanceBy(settle);
    drain();
    EXPECT_TRUE(shownGenerated());
    EXPECT_EQ(controller->statusMessage(), effectOn);
}

TEST_F(DisplayFollow, WithoutDisplayNoticesThePollFollowsTheDisplays) {
    desktop.displays->setCanWatch(false);
    createAndApply();
    desktop.displays->update("builtin", [](Display& d) { d.geometry.width = 80; });
    desktop.scheduler->advanceBy(4s);
    EXPECT_FALSE(controller->isBusy());
    desktop.scheduler->advanceBy(1s);
    EXPECT_TRUE(controller->isBusy());
}

// Plasma numbers its screens by their order, 0 the primary, and a desktop follows its number:
// when the order changes, the panel's processed desktop moves onto the other monitor and that
// monitor's desktop onto the panel.
void swapDesktops(FakeWorkspace& workspace) {
    const auto panel = workspace.picture("builtin");
    const auto panelOptions = workspace.options("builtin");
    workspace.setPicture("builtin", workspace.picture("external"), workspace.options("external"));
    workspace.setPicture("external", panel, panelOptions);
}

TEST_F(DisplayFollow, ADesktopMovedOffThePanelGetsTheUsersPictureBackAndThePanelsIsProcessed) {
    Display external = externalMonitor(builtin);
    external.isPrimary = false;
    desktop.displays->setScreens({builtin, external});
    const Url theirs = userPicture("monitor.png", 30, 20);
    const DesktopPictureOptions theirOptions{ImageScaling::none, false, Color{1, 0, 0, 1}};
    desktop.workspace->setPicture("external", theirs, theirOptions);
    createAndApply();

    // The user makes the monitor primary: the desktops swap screens, and a check may come
    // before the display list says so.
    swapDesktops(*desktop.workspace);
    desktop.scheduler->advanceBy(5s);
    drain();
    desktop.displays->update("external", [](Display& d) { d.isPrimary = true; });
    desktop.displays->update("builtin", [](Display& d) { d.isPrimary = false; });
    desktop.scheduler->advanceBy(settle);
    drain();
    EXPECT_EQ(desktop.workspace->picture("external"), userPicture());
    EXPECT_EQ(desktop.workspace->options("external"), userOptions());
    EXPECT_TRUE(shownGenerated());
    EXPECT_EQ(storedString(keys::originalWallpaper), theirs.path());
    EXPECT_EQ(controller->statusMessage(), effectOn);

    // Switched off, each desktop shows what it had.
    controller->setEffectEnabled(false);
    EXPECT_EQ(desktop.workspace->picture("builtin"), theirs);
    EXPECT_EQ(desktop.workspace->options("builtin"), theirOptions);
    EXPECT_EQ(desktop.workspace->picture("external"), userPicture());
}

TEST_F(DisplayFollow, WithTheLidClosedTheDesktopThatTookThePanelsNumberIsPutBack) {
    Display external = externalMonitor(builtin);
    external.isPrimary = false;
    desktop.displays->setScreens({builtin, external});
    desktop.workspace->setPicture("external", userPicture("monitor.png", 30, 20));
    createAndApply();
    swapDesktops(*desktop.workspace);
    desktop.displays->unplug("builtin");
    desktop.scheduler->advanceBy(settle);
    EXPECT_EQ(desktop.workspace->picture("external"), userPicture());
    EXPECT_EQ(controller->statusMessage(), panelAway);
    EXPECT_TRUE(controller->isEnabled());
}

// GNOME spreads one picture over every monitor: the panel's 128×80 canvas at the right of a
// monitor whose part is 64×80.
SpanLayout besideAMonitor() {
    return SpanLayout{192, 80, 64,         0,
                      96,  40, SpanFill{}, {SpanRegion{0, 0, 64, 80, 32, 40, 0, 0, 32, 40}}};
}

TEST_F(DisplayFollow, OnASpanningDesktopTheOtherMonitorsAreComposedInAndFollowed) {
    desktop.workspace->setSpan(besideAMonitor());
    Display external = externalMonitor(builtin);
    external.isPrimary = false;
    desktop.displays->setScreens({builtin, external});
    createAndApply();
    EXPECT_EQ(pictureSize(*shownGenerated()), std::make_pair(192, 80));
    EXPECT_EQ(desktop.workspace->options("builtin"),
              (DesktopPictureOptions{ImageScaling::axesIndependently, true, Color::black()}));
    // The monitor moves below the panel: rendered again, once.
    desktop.displays->update("external", [](Display& d) {
        d.geometry.x = 0;
        d.geometry.y = 40;
    });
    desktop.scheduler->advanceBy(settle);
    drain();
    desktop.scheduler->advanceBy(10s);
    EXPECT_EQ(desktop.scheduler->backgroundTasksStarted(), 2u);

    // Taken away and plugged in again: rendered for the panel alone, then spanned again.
    desktop.displays->unplug("external");
    desktop.scheduler->advanceBy(settle);
    drain();
    desktop.displays->plug(external);
    desktop.scheduler->advanceBy(settle);
    drain();
    EXPECT_EQ(desktop.scheduler->backgroundTasksStarted(), 4u);

    // Switched off, the user's own options come back.
    controller->setEffectEnabled(false);
    EXPECT_EQ(desktop.workspace->picture("builtin"), userPicture());
    EXPECT_EQ(desktop.workspace->options("builtin"), userOptions());
}

}  // namespace
}  // namespace quillhaven::testing
