#pragma once

// The one object that owns the system's state: whether the effect is on, whether a render
// is in flight, the status line, the login item and the display summary. It decides when
// to apply, re-apply or restore, and reaches the desktop only through DesktopServices.
// Every method runs on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/change_monitor.h"
#include "controller/controller_state.h"
#include "controller/display_rules.h"
#include "controller/original_record.h"
#include "controller/desktop_services.h"
#include "controller/shown_pictures.h"
#include "core/file_stamp.h"
#include "render/wallpaper_processor.h"

namespace quillhaven {

class WallpaperController : public std::enable_shared_from_this<WallpaperController> {
public:
    // Builds the controller and runs its start-up: reads the persisted flag and the login
    // item, builds the display summary, applies at once when the flag is on, and starts
    // following the desktop. A factory because a render started during start-up holds the
    // controller.
    static std::shared_ptr<WallpaperController> create(
        DesktopServices services, std::shared_ptr<const WallpaperProcessor> processor);

    WallpaperController(const WallpaperController&) = delete;
    WallpaperController& operator=(const WallpaperController&) = delete;
    ~WallpaperController();

    // Called once after every change of the state. May be replaced at any time.
    void setOnChange(std::function<void()> onChange) { state_.setObserver(std::move(onChange)); }

    const ControllerState& state() const { return state_.value(); }
    bool isEnabled() const { return state().isEnabled; }
    bool isBusy() const { return state().isBusy; }
    const std::string& statusMessage() const { return state().statusMessage; }
    bool hasError() const { return state().hasError; }
    bool launchAtLogin() const { return state().launchAtLogin; }
    const std::string& screenSummary() const { return state().screenSummary; }

    void applyCurrentWallpaper(bool force);
    void restoreOriginalWallpaper();
    void setLaunchAtLogin(bool enabled);
    // Clears the error, then applies (on) or restores (off).
    void setEffectEnabled(bool on);

private:
    WallpaperController(DesktopServices services,
                        std::shared_ptr<const WallpaperProcessor> processor);
    void start();
    // The display an apply or restore works on; none (reported) when there is none, and
    // none (silently) while a render runs. `view`, when given, is told how the panel shows,
    // from the same reading of the display list.
    std::optional<Display> displayToWorkOn(PanelView* view = nullptr);
    void showSummaryOf(const std::optional<Display>& display);
    void markEnabled(const std::string& message);
    void showError(const std::string& message, bool disableEffect);
    void storeEnabled(bool enabled);

    // The desktops on the display (surfaces.cpp): its own, or one per activity, the one
    // showing first. Each has its own record and its own state below.
    std::vector<Display> surfacesOf(const Display& display);
    // Which activities there are, which holds the lock screen, and whether to wait; kept
    // between checks (see surfacesOf).
    struct SurfaceLayout {
        std::vector<std::string> activities;
        std::string lockScreenOwner;
        bool waiting = false;  // activities recorded but none listed
    };
    SurfaceLayout layOutSurfaces(std::vector<std::string> activities);
    // The desktop of the activity, or the display's own for an empty id.
    static Display surfaceFor(const Display& display, const std::string& activity);
    OriginalRecord recordOf(const Display& surface);
    Outcome saveRecord(const Display& surface, const OriginalRecord& record,
                       std::optional<bool> enabled = std::nullopt);
    // An activity removed while its processed picture showed: its record goes (the lock
    // screen it held is given back), and with it its generated pictures.
    void forgetRemovedActivities(const Display& display, const std::vector<Display>& surfaces);
    // Clears the generated folder of every picture no desktop shows, `keeping` besides. Left
    // alone when a desktop cannot be read: its picture may be one of them.
    void removeUnusedGeneratedPictures(const std::vector<Display>& surfaces,
                                       std::vector<Url> keeping = {});

    // Applying (apply_flow.cpp). Desktops are applied to in turn; each renders on its own.
    // `all` are the display's desktops: once the round ends, the generated pictures none of
    // them shows go.
    void startApplies(const std::vector<Display>& toApply, const std::vector<Display>& all,
                      bool force);
    void applyNextSurface();
    // After a render's end: notes its desktop's problem for the round, then goes on.
    void continueApplies();
    void noteRoundError();
    // Returns whether a render was started: its end goes on with the next desktop.
    bool applySurface(const Display& surface, bool force);
    // The renders one apply needs, in turn: the light picture's, then the dark one's and the
    // lock screen's where they have pictures of their own. The results are set together once
    // all have ended.
    enum class Role { light, dark, lockScreen };
    struct RenderPlan {
        ShownPictures shownAtStart;
        std::vector<std::pair<Role, WallpaperProcessingRequest>> renders;
        std::map<Role, Url> generated;  // as the renders end
        // The lock screen shows the light picture: its processed copy serves both.
        bool lockScreenAsLight = false;
        // The pictures are composed over every display (Workspace::spanFor).
        bool spanned = false;
        // The displays as they were when the renders were asked for.
        RenderLayout layout;
    };
    void startRenderingJob(RenderPlan plan, const Display& display);
    void finishRenderingJob(const ProcessingResult& result, RenderPlan plan,
                            const Display& display);
    void setGeneratedPictures(const RenderPlan& plan, const Display& display);
    bool userChosePictureDuringRender(const Display& display, const ShownPictures& shownAtStart);
    bool isOursShowing(const Display& surface, const ShownPictures& shown);

    // A picture that cannot be processed (refusal_flow.cpp).
    struct Refusal {
        std::string message;  // what a refused switch-on says
        std::string reason;   // why, in a few words, after the picture's path
    };
    // Why a picture cannot be processed (not a local file, unreadable, not a still), or none.
    std::optional<Refusal> refusalFor(const Url& source) const;
    // `failing` is the shown picture, light or dark, that could not be processed.
    void refuseUnprocessable(const Display& display, const ShownPictures& shown,
                             const Url& failing, const Refusal& refusal);
    Outcome handBackUserSettings(const Display& display, const Url& shown);
    bool isUnprocessableShowing(const Display& surface, const ShownPictures& shown);

    // The record of the user's picture (record_keeping.cpp).
    bool recordOriginal(const ShownPictures& shown, const Display& display);
    void noteAppliedSettings(const Display& display);
    void noteUserSettingsChanges(const Display& display);
    // The options the desktop holds from Quillhaven's picture.
    DesktopPictureOptions oursOptions(const Display& surface) {
        return stateOf(surface).generatedOptions.value_or(generatedPictureOptions());
    }

    // Restoring (restore_flow.cpp): each desktop in turn, then one status for all. With
    // `switchOff` false the effect stays on and only desktops that show a processed picture
    // are restored: the panel has stepped aside (display_flow.cpp).
    // `cleanUp`: the generated pictures no desktop of the display shows go at the end; a
    // caller restoring several displays clears the folder once, after the last.
    void restoreSurfacesOf(const Display& display, bool switchOff, PanelView view,
                           bool cleanUp = true);
    enum class RestoreEnd { restored, nothingRecorded, retry, unusable };
    struct SurfaceRestore {
        RestoreEnd end;
        std::string error;  // for retry and unusable
    };
    // `lastOne`: the record goes in the same save as the flag.
    SurfaceRestore restoreSurface(const Display& surface, bool lastOne);
    bool restoreLanded(const Display& display, const std::optional<NativePictureSettings>& saved,
                       const Url& original);
    bool shouldRetryRestore(const Display& display);

    // Following the desktop (follow_flow.cpp).
    void checkForChanges();
    // Following the displays (display_flow.cpp). Returns whether the check ends there: the
    // panel stepped aside or came back, or the layout it was rendered for changed.
    bool followDisplays(const std::vector<Display>& displays, const Display& display);
    // While the panel is away or mirrored, every display shows the user's own pictures and
    // the effect stays on, to come back by itself once the panel shows alone again.
    // `display` is the working display of `displays`.
    void stepAside(PanelView view, const Display& display, const std::vector<Display>& displays);
    // A processed desktop that another display shows now gets the user's picture back, and
    // the panel's is processed; returns whether there was one.
    bool movedToPanel(const std::vector<Display>& displays, const Display& panel);
    // The displays but `except` whose desktop shows a processed picture, where each display
    // has a picture of its own.
    std::vector<Display> showingProcessed(const std::vector<Display>& displays,
                                          const std::string& except);
    // The message that says why the user's own pictures show while the effect is on.
    static std::string asideMessage(PanelView view);
    // Whether a restore that could not land is to be tried again now; a desktop whose user
    // has chosen another picture since is no longer waited for.
    bool retryPendingRestores(const Display& display);

    ObservedState state_;
    DesktopServices services_;
    std::shared_ptr<const WallpaperProcessor> processor_;
    std::unique_ptr<ChangeMonitor> monitor_;

    // What the desktop held at the last check while the processed picture showed.
    struct DesktopSeen {
        std::optional<DesktopPictureOptions> options;
        std::optional<NativePictureSettings> settings;
        friend bool operator==(const DesktopSeen&, const DesktopSeen&) = default;
    };
    struct PictureOnDisk {
        Url url;
        std::optional<FileStamp> stamp;
    };
    // What this process keeps of one desktop.
    struct SurfaceState {
        // The generated pictures this process last set, if any: the light one, and the dark
        // one where the desktop has a picture of its own for the dark scheme.
        std::optional<Url> generatedLight;
        std::optional<Url> generatedDark;
        std::optional<Url> generatedLockScreen;
        // The options set with them, which are not the user's.
        std::optional<DesktopPictureOptions> generatedOptions;
        // A restore that could not land is tried again at every check.
        bool isRestorePending = false;
        std::optional<DesktopSeen> lastSeen;
        // The user's own pictures (light, then dark) that could not be processed, showing as
        // they chose them while the effect stays on. They are not tried again until the
        // desktop shows others or a file changes. Empty when there are none.
        std::vector<PictureOnDisk> unprocessable;
    };
    SurfaceState& stateOf(const Display& surface) { return surfaces_[surface.activity]; }
    std::map<std::string, SurfaceState> surfaces_;  // by activity
    std::optional<SurfaceLayout> surfaceLayout_;
    // The panel the processed pictures were last set on, and the layout they were rendered
    // for; none while none of this process's shows.
    std::optional<Display> appliedPanel_;
    std::optional<RenderLayout> renderedFor_;
    // The effect is on, but the panel is away or mirrored and the user's pictures show.
    bool steppedAside_ = false;
    // The displays' arrangement at the last check (arrangementOf).
    std::vector<std::string> lastArrangement_;
    bool activitiesMayHaveGone_ = false;  // the layout changed since the last look
    // The desktops still to apply to, and whether each is forced.
    std::vector<std::pair<Display, bool>> pendingApplies_;
    std::vector<Display> roundSurfaces_;
    bool generatedSetInRound_ = false;
    std::optional<std::string> roundError_;  // the last problem a desktop of the round had
};

}  // namespace quillhaven
