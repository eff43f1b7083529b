// A display that shows one desktop per activity (Plasma's): each is processed, followed and
// given back on its own, with its own record, whichever activity shows.

#include <filesystem>

#include "controller/preference_keys.h"
#include "tests/controller/controller_test_support.h"

namespace quillhaven::testing {
namespace {

using Colour = std::tuple<int, int, int>;

class Activities : public ControllerTest {
protected:
    struct Desk {
        std::string id;
        Colour colour;
    };

    void SetUp() override {
        desktop.workspace->setActivities({"home", "work"});
        for (const Desk& desk : desks) {
            place(desk);
        }
    }
    // The activity's desktop shows a picture of its own colour.
    void place(const Desk& desk) {
        const auto path = picturesFolder / (desk.id + ".png");
        writePng(path, 32, 20, std::get<0>(desk.colour), std::get<1>(desk.colour),
                 std::get<2>(desk.colour));
        desktop.workspace->setPicture(name(desk.id), Url::fileURLWithPath(path.string()),
                                      userOptions());
    }
    std::string name(const std::string& id) const { return builtin.connector + "@" + id; }
    std::optional<Url> shown(const std::string& id) const {
        return desktop.workspace->picture(name(id));
    }
    Url original(const std::string& id) const {
        return Url::fileURLWithPath((picturesFolder / (id + ".png")).string());
    }
    void expectProcessed(const Desk& desk) {
        const auto url = shown(desk.id);
        ASSERT_TRUE(url && processor->isGeneratedWallpaper(*url))
            << desk.id << ": " << controller->statusMessage();
        EXPECT_EQ(colourBelowBand(*url), desk.colour) << desk.id;
    }
    void expectOriginal(const std::string& id) {
        const auto url = shown(id);
        ASSERT_TRUE(url) << id;
        EXPECT_EQ(url->path(), original(id).path()) << id;
        EXPECT_EQ(desktop.workspace->options(name(id)), userOptions()) << id;
    }
    void switchTo(std::vector<std::string> order) {
        desktop.workspace->setActivities(std::move(order));
    }
    void poll() {
        desktop.scheduler->advanceBy(ChangeMonitor::pollInterval);
        drain();
    }
    std::optional<std::string> recordedPath(const std::string& id) const {
        return storedString("quillHaven.activity." + id + ".originalWallpaper");
    }

    std::vector<Desk> desks{{"home", {40, 120, 200}}, {"work", {200, 60, 10}}};
};

TEST_F(Activities, EachIsProcessedFromItsOwnPictureAndGivenBackFromAnyOther) {
    create();
    controller->setEffectEnabled(true);
    drain();
    ASSERT_TRUE(controller->isEnabled()) << controller->statusMessage();
    for (const Desk& desk : desks) {
        expectProcessed(desk);
        EXPECT_EQ(recordedPath(desk.id), original(desk.id).path());
    }
    EXPECT_FALSE(storedString(preference_keys::originalWallpaper));
    EXPECT_EQ(storedString(preference_keys::recordedActivities), "home,work");
    EXPECT_EQ(generatedFiles().size(), 2U);

    // Switching activities changes nothing that is kept; a check finds both still ours.
    switchTo({"work", "home"});
    desktop.workspace->clearRecord();
    poll();
    EXPECT_TRUE(desktop.workspace->setCalls().empty());

    // Switched off from the other activity, each gets its own picture back.
    controller->setEffectEnabled(false);
    EXPECT_FALSE(controller->isEnabled());
    EXPECT_FALSE(controller->hasError()) << controller->statusMessage();
    for (const Desk& desk : desks) {
        expectOriginal(desk.id);
        EXPECT_FALSE(recordedPath(desk.id));
    }
    EXPECT_FALSE(storedString(preference_keys::recordedActivities));
    EXPECT_TRUE(generatedFiles().empty());
}

TEST_F(Activities, CreatedRemovedAndNewlyChosenWhileOn) {
    create();
    controller->setEffectEnabled(true);
    drain();

    // A new activity is processed at the next check.
    const Desk play{"play", {10, 200, 90}};
    place(play);
    switchTo({"home", "work", "play"});
    poll();
    expectProcessed(play);
    EXPECT_EQ(recordedPath("play"), original("play").path());
    EXPECT_EQ(generatedFiles().size(), 3U);

    // A removed one leaves neither its record nor its pictures behind.
    switchTo({"home", "play"});
    poll();
    EXPECT_FALSE(recordedPath("work"));
    EXPECT_EQ(storedString(preference_keys::recordedActivities), "home,play");
    EXPECT_EQ(generatedFiles().size(), 2U);

    // A picture chosen in one activity is followed there alone.
    const Desk chosen{"home", {90, 90, 250}};
    const auto path = picturesFolder / "chosen.png";
    writePng(path, 32, 20, 90, 90, 250);
    desktop.workspace->setPicture(name("home"), Url::fileURLWithPath(path.string()),
                                  userOptions());
    poll();
    expectProcessed(chosen);
    expectProcessed(play);
    EXPECT_EQ(recordedPath("home"), path.string());
    EXPECT_EQ(recordedPath("play"), original("play").path());

    controller->setEffectEnabled(false);
    EXPECT_EQ(shown("home")->path(), path.string());
    expectOriginal("play");
    EXPECT_TRUE(generatedFiles().empty());
}

TEST_F(Activities, ARestoreRetriedLaterNeverCoversAPictureChosenMeanwhile) {
    create();
    controller->setEffectEnabled(true);
    drain();
    desktop.workspace->failAllSets("the shell is away");
    controller->setEffectEnabled(false);
    ASSERT_TRUE(controller->isEnabled());
    ASSERT_TRUE(controller->hasError());

    // While the shell is away, a picture is chosen in one activity; then the shell is back.
    const auto chosen = picturesFolder / "chosen.png";
    writePng(chosen, 32, 20, 90, 90, 250);
    desktop.workspace->setPicture(name("work"), Url::fileURLWithPath(chosen.string()),
                                  userOptions());
    desktop.workspace->failAllSets(std::nullopt);
    poll();
    EXPECT_FALSE(controller->isEnabled()) << controller->statusMessage();
    expectOriginal("home");
    EXPECT_EQ(shown("work")->path(), chosen.string());
    EXPECT_FALSE(recordedPath("work"));
}

TEST_F(Activities, AnEarlierRecordBelongsToTheActivityShowing) {
    // A record kept before activities were told apart, over the processed picture of then.
    create();
    desktop.workspace->setActivities({});
    desktop.workspace->setPicture(builtin.connector, original("home"), userOptions());
    controller->setEffectEnabled(true);
    drain();
    ASSERT_EQ(storedString(preference_keys::originalWallpaper), original("home").path());
    desktop.workspace->setPicture(name("home"), desktop.workspace->picture(builtin.connector),
                                  desktop.workspace->options(builtin.connector));
    controller.reset();

    switchTo({"home", "work"});
    create();
    drain();
    EXPECT_FALSE(storedString(preference_keys::originalWallpaper));
    EXPECT_EQ(recordedPath("home"), original("home").path());
    for (const Desk& desk : desks) {
        expectProcessed(desk);
    }
    controller->setEffectEnabled(false);
    for (const Desk& desk : desks) {
        expectOriginal(desk.id);
    }
}

TEST_F(Activities, WithActivitiesRecordedButNoneListedNothingIsTouched) {
    create();
    controller->setEffectEnabled(true);
    drain();
    const auto homeShown = shown("home");
    desktop.workspace->setActivities({});
    desktop.workspace->clearRecord();
    poll();
    controller->setEffectEnabled(false);
    EXPECT_TRUE(desktop.workspace->setCalls().empty());
    EXPECT_TRUE(controller->isEnabled()) << "the effect stays on until the desktops can be told apart";
    EXPECT_TRUE(controller->hasError());
    EXPECT_EQ(recordedPath("home"), original("home").path());

    // Once they can, the restore lands.
    switchTo({"home", "work"});
    poll();
    EXPECT_FALSE(controller->isEnabled()) << controller->statusMessage();
    expectOriginal("home");
    expectOriginal("work");
}

}  // namespace
}  // namespace quillhaven::testing
