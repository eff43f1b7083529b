#pragma once

// The desktop picture on KDE Plasma: the image wallpaper (org.kde.image) of the desktop on
// the Plasma screen that shows a display, read and written through the shell's scripting.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/desktop_services.h"
#include "core/file_stamp.h"
#include "platform/plasma/activity_manager_client.h"
#include "platform/plasma/lock_screen_config.h"
#include "platform/plasma/plasma_shell_client.h"
#include "platform/plasma/wallpaper_package.h"
#include "platform/plasma/wallpaper_scripts.h"

namespace quillhaven::plasma {

// Which Plasma screen shows a display; none when it cannot be told.
using ScreenNumbering = std::function<std::optional<ScreenTarget>(const Display&)>;

// Plasma gives number 0 to its primary screen (the first when none is marked) and numbers
// the others after it. The scripts ask Plasma for the connector's own number first; this
// one stands in where the shell cannot map connectors. None when the display is not listed.
std::optional<ScreenTarget> plasmaScreenNumber(const Display& display,
                                               const std::vector<Display>& all);

// The numbering for the displays a service lists at the time of each call.
ScreenNumbering screenNumberingFrom(std::shared_ptr<DisplayService> displays);

// A picture that Plasma shows through another wallpaper plugin (a slideshow, a colour,
// a picture of the day) is reported with this scheme and the plugin's name as the path:
// not a file, so the apply flow refuses it, and a restore can never target it.
inline constexpr const char* pluginScheme = "plasma-plugin";

// Reading the wallpaper runs a script inside plasmashell, so readings are kept while
// Plasma's applets configuration (`appletsConfigPath`, where plasmashell saves every
// wallpaper change) is unchanged: a poll then costs one stat call instead of a D-Bus round
// trip. A reading is still refreshed after `readingLifetime`, in case plasmashell is slow
// to save, and after every set. Without a path every call asks plasmashell.
class PlasmaWorkspace : public Workspace {
public:
    static constexpr std::chrono::seconds readingLifetime{30};

    // `packages` tells where wallpaper packages are found: an Image that names one (or none
    // at all, the look-and-feel's default) reads as the picture Plasma shows from it.
    // `lockScreenConfig`, where given, is the screen locker's settings file: its picture is
    // processed with the desktop's.
    PlasmaWorkspace(PlasmaShellClient shell, ScreenNumbering numbering,
                    std::string appletsConfigPath = {}, PackageFolders packages = {},
                    std::optional<std::string> lockScreenConfig = std::nullopt);

    // Plasma's activities, as the activity manager lists them, where there are any; each
    // keeps a desktop of its own on every screen. Kept like the readings, while the activity
    // manager's list (kactivitymanagerdrc beside the applets configuration) is unchanged.
    std::vector<std::string> activities(const Display& display) override;
    std::optional<Url> desktopImageURL(const Display& display) override;
    // The picture a package's dark set shows, where the Image names a package that has one.
    std::optional<Url> darkDesktopImageURL(const Display& display) override;
    // Sets a package of Quillhaven's own holding both (see scheme_package.h).
    Outcome setDesktopImageURLs(const Url& light, const Url& dark, const Display& display,
                                const DesktopPictureOptions& options) override;
    std::optional<DesktopPictureOptions> desktopImageOptions(const Display& display) override;
    Outcome setDesktopImageURL(const Url& url, const Display& display,
                               const DesktopPictureOptions& options) override;
    // The image wallpaper's Image, FillMode and Color as text, each none when unset.
    std::optional<NativePictureSettings> nativeSettings(const Display& display) override;
    Outcome restoreNativeSettings(const NativePictureSettings& settings,
                                  const Display& display) override;
    std::string lastReadFailure() override { return lastReadFailure_; }
    // The screen locker's image wallpaper: the picture it shows, and the processed one put
    // there. Its settings join the native settings as "LockScreen/<key>".
    std::optional<Url> lockScreenImageURL(const Display& display) override;
    Outcome setLockScreenImageURL(const Url& url, const Display& display) override;

    static constexpr const char* imageKey = "Image";
    static constexpr const char* fillModeKey = "FillMode";
    static constexpr const char* colorKey = "Color";
    static constexpr const char* lockScreenPrefix = "LockScreen/";
    Outcome restoreLockScreen(const NativePictureSettings& recorded, const Display&) override;

private:
    struct KeptReading {
        WallpaperReading reading;
        FileStamp configStamp;
        std::chrono::steady_clock::time_point readAt;
    };

    // The packages this process made, each read back as the pictures it was made from.
    struct MadePackage {
        Url light;
        Url dark;
    };

    struct KeptActivities {
        std::vector<std::string> ids;
        std::optional<FileStamp> stamp;
        std::chrono::steady_clock::time_point readAt;
    };

    // The screen, and the activity, that a script works on for the display.
    std::optional<ScreenTarget> target(const Display& display) const;
    std::optional<WallpaperReading> read(const Display& display);
    // The screen locker's image wallpaper settings; none when they are not to be processed
    // (with this desktop), cannot be read, or another plugin is in use.
    std::optional<LockScreenConfig::Reading> lockScreenReading(const Display& display) const;
    // The package an Image value names, or shows when it names nothing; none for a picture.
    std::optional<QString> packageNamedBy(const QString& image) const;
    std::optional<Url> pictureInPackage(const QString& package, const Display& display,
                                        bool dark) const;
    Outcome setImage(const QString& image, const Display& display,
                     const DesktopPictureOptions& options);
    Outcome write(const WallpaperWrite& values, const Display& display);

    PlasmaShellClient shell_;
    ActivityManagerClient activityManager_;
    ScreenNumbering numbering_;
    std::string appletsConfigPath_;
    PackageFolders packages_;
    std::string activitiesConfigPath_;
    std::map<std::string, KeptReading> kept_;  // by connector and activity
    std::optional<KeptActivities> keptActivities_;
    std::map<QString, MadePackage> made_;      // by folder
    std::optional<LockScreenConfig> lockScreen_;
    std::string lastReadFailure_;
};

}  // namespace quillhaven::plasma
