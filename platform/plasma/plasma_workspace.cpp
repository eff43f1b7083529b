#include "platform/plasma/plasma_workspace.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "controller/display_rules.h"

#include "core/translation.h"
#include "platform/messages/platform_messages.h"
#include "platform/plasma/fill_mode_mapping.h"
#include "platform/plasma/scheme_package.h"
#include "platform/plasma/wallpaper_scripts.h"

namespace quillhaven::plasma {

std::optional<ScreenTarget> plasmaScreenNumber(const Display& display,
                                               const std::vector<Display>& all) {
    const auto primary =
        std::find_if(all.begin(), all.end(), [](const Display& d) { return d.isPrimary; });
    const auto first = primary != all.end() ? primary : all.begin();
    int number = 1;
    for (auto candidate = all.begin(); candidate != all.end(); ++candidate) {
        if (candidate == first) {
            if (candidate->connector == display.connector) {
                return ScreenTarget{display.connector, 0, {}, candidate->geometry};
            }
            continue;
        }
        if (candidate->connector == display.connector) {
            return ScreenTarget{display.connector, number, {}, candidate->geometry};
        }
        ++number;
    }
    return std::nullopt;
}

ScreenNumbering screenNumberingFrom(std::shared_ptr<DisplayService> displays) {
    return [displays = std::move(displays)](const Display& display) {
        return plasmaScreenNumber(display, displays->screens());
    };
}

PlasmaWorkspace::PlasmaWorkspace(PlasmaShellClient shell, ScreenNumbering numbering,
                                 std::string appletsConfigPath, PackageFolders packages,
                                 std::optional<std::string> lockScreenConfig)
    : shell_(std::move(shell)),
      activityManager_(shell_.connection()),
      numbering_(std::move(numbering)),
      appletsConfigPath_(std::move(appletsConfigPath)),
      packages_(std::move(packages)) {
    if (!appletsConfigPath_.empty()) {
        activitiesConfigPath_ =
            QFileInfo(QString::fromStdString(appletsConfigPath_)).absolutePath().toStdString() +
            "/kactivitymanagerdrc";
    }
    if (lockScreenConfig) {
        lockScreen_.emplace(QString::fromStdString(*lockScreenConfig));
    }
}

std::optional<LockScreenConfig::Reading> PlasmaWorkspace::lockScreenReading(
    const Display& display) const {
    if (!lockScreen_ || !display.withLockScreen) {
        return std::nullopt;
    }
    auto reading = lockScreen_->read();
    // Another plugin (a slideshow, a colour) is the user's own choice, left alone.
    if (!reading || (reading->plugin && !reading->plugin->isEmpty() &&
                     *reading->plugin != QLatin1String(imagePlugin))) {
        return std::nullopt;
    }
    return reading;
}

std::optional<Url> PlasmaWorkspace::lockScreenImageURL(const Display& display) {
    const auto reading = lockScreenReading(display);
    if (!reading) {
        return std::nullopt;
    }
    const auto image = reading->image.find(QString::fromLatin1(imageKey));
    const QString value =
        image == reading->image.end() ? QString() : kdeConfigUnescaped(image->second);
    // No picture named: the locker shows the look-and-feel's default, as the desktop does.
    if (const std::optional<QString> package = packageNamedBy(value)) {
        return pictureInPackage(*package, display, false);
    }
    return urlForImageValue(value);
}

Outcome PlasmaWorkspace::setLockScreenImageURL(const Url& url, const Display&) {
    if (!lockScreen_ || !url.isFileURL()) {
        return Outcome::failure(translated(platform_messages::plasmaNotAFile));
    }
    const bool written = lockScreen_->write(
        {{QString::fromLatin1(imageKey), kdeConfigEscaped(imageValueForPath(url.path()))},
         {QString::fromLatin1(fillModeKey), QString::number(stretchFillMode)}});
    return written ? Outcome::success()
                   : Outcome::failure(translated(platform_messages::plasmaLockScreenNotWritten));
}

std::optional<ScreenTarget> PlasmaWorkspace::target(const Display& display) const {
    std::optional<ScreenTarget> screen = numbering_(display);
    if (screen) {
        screen->activity = display.activity;
    }
    return screen;
}

std::vector<std::string> PlasmaWorkspace::activities(const Display&) {
    // Kept like the readings: the activity manager saves its list (kactivitymanagerdrc beside
    // the applets configuration) when an activity comes or goes.
    const std::optional<FileStamp> stamp =
        activitiesConfigPath_.empty() ? std::nullopt : fileStamp(activitiesConfigPath_);
    const auto now = std::chrono::steady_clock::now();
    if (keptActivities_ && !activitiesConfigPath_.empty() && keptActivities_->stamp == stamp &&
        now - keptActivities_->readAt < readingLifetime) {
        return keptActivities_->ids;
    }
    std::vector<std::string> ids = activityManager_.activities();
    keptActivities_ = KeptActivities{ids, stamp, now};
    return ids;
}

std::optional<WallpaperReading> PlasmaWorkspace::read(const Display& display) {
    const auto screen = target(display);
    if (!screen) {
        return std::nullopt;
    }
    const std::string keptAs = screen->connector + '/' + screen->activity;
    // Stamped before asking, so a save that lands during the call is seen by the next one.
    const std::optional<FileStamp> stamp =
        appletsConfigPath_.empty() ? std::nullopt : fileStamp(appletsConfigPath_);
    const auto now = std::chrono::steady_clock::now();
    if (const auto kept = kept_.find(keptAs); kept != kept_.end()) {
        if (stamp && kept->second.configStamp == *stamp &&
            now - kept->second.readAt < readingLifetime) {
            return kept->second.reading;
        }
        kept_.erase(kept);
    }
    const ScriptResult result = shell_.evaluate(readWallpaperScript(*screen));
    if (!result.succeeded()) {
        lastReadFailure_ = result.error();
        return std::nullopt;
    }
    auto wallpaper = parseWallpaperAnswer(result.value());
    if (!wallpaper || !wallpaper->found) {
        lastReadFailure_ = wallpaper ? translated(platform_messages::plasmaNoDesktop)
                                     : translated(platform_messages::plasmaUnreadableAnswer);
        return std::nullopt;
    }
    lastReadFailure_.clear();
    if (stamp) {
        kept_[keptAs] = KeptReading{*wallpaper, *stamp, now};
    }
    return wallpaper;
}

std::optional<QString> PlasmaWorkspace::packageNamedBy(const QString& image) const {
    return image.trimmed().isEmpty() ? defaultWallpaperPackage(packages_)
                                     : wallpaperPackageFolder(image, packages_);
}

std::optional<Url> PlasmaWorkspace::pictureInPackage(const QString& package,
                                                     const Display& display, bool dark) const {
    if (const auto made = made_.find(package); made != made_.end()) {
        return dark ? made->second.dark : made->second.light;
    }
    const PixelSize native = nativePixelSize(display);
    const QSize pixels(static_cast<int>(std::min<std::int64_t>(native.width, 1 << 20)),
                       static_cast<int>(std::min<std::int64_t>(native.height, 1 << 20)));
    const auto picture = preferredPictureInPackage(package, pixels, dark);
    return picture ? std::optional(Url::fileURLWithPath(picture->toStdString())) : std::nullopt;
}

std::optional<Url> PlasmaWorkspace::desktopImageURL(const Display& display) {
    const auto reading = read(display);
    if (!reading) {
        return std::nullopt;
    }
    if (reading->plugin != QLatin1String(imagePlugin)) {
        return Url(pluginScheme, reading->plugin.toStdString());
    }
    // A wallpaper package, named or (with no Image at all) the look-and-feel's default,
    // reads as the light picture Plasma shows from it on this display, and its dark set as
    // the dark picture. Restoring puts the Image value back as it was, so the package stays
    // the package.
    if (const std::optional<QString> package = packageNamedBy(reading->image)) {
        return pictureInPackage(*package, display, false);
    }
    return urlForImageValue(reading->image);
}

std::optional<Url> PlasmaWorkspace::darkDesktopImageURL(const Display& display) {
    const auto reading = read(display);
    if (!reading || reading->plugin != QLatin1String(imagePlugin)) {
        return std::nullopt;
    }
    const std::optional<QString> package = packageNamedBy(reading->image);
    // A package without a dark set shows its light pictures in both schemes.
    if (!package || (!made_.count(*package) &&
                     !QFileInfo(*package + QStringLiteral("/contents/images_dark")).isDir())) {
        return std::nullopt;
    }
    return pictureInPackage(*package, display, true);
}

std::optional<DesktopPictureOptions> PlasmaWorkspace::desktopImageOptions(const Display& display) {
    const auto reading = read(display);
    if (!reading || reading->plugin != QLatin1String(imagePlugin)) {
        return std::nullopt;
    }
    DesktopPictureOptions options = optionsForFillMode(reading->fillMode, Color::black());
    // An unset colour is Plasma's own default, which differs between versions: not known.
    options.fillColor = parseConfigColor(reading->color.toStdString());
    return options;
}

std::optional<NativePictureSettings> PlasmaWorkspace::nativeSettings(const Display& display) {
    const auto reading = read(display);
    if (!reading || reading->plugin != QLatin1String(imagePlugin)) {
        return std::nullopt;
    }
    NativePictureSettings settings;
    const auto text = [&](const char* key, const QString& value) -> std::optional<std::string> {
        if (!reading->presentKeys.contains(QLatin1String(key)) || value.isEmpty()) {
            return std::nullopt;
        }
        return value.toStdString();
    };
    settings[imageKey] = text(imageKey, reading->image);
    // The fill mode is always written with a picture and cannot be removed through the
    // shell, so an unset one counts as Plasma's default, which it shows the same.
    settings[fillModeKey] =
        text(fillModeKey, reading->fillModeText).value_or(std::to_string(defaultFillMode));
    settings[colorKey] = text(colorKey, reading->color);
    if (const auto lock = lockScreenReading(display)) {
        for (const char* key : {imageKey, fillModeKey, "PreviewImage"}) {
            const auto found = lock->image.find(QString::fromLatin1(key));
            settings[std::string(lockScreenPrefix) + key] =
                found == lock->image.end() ? std::nullopt
                                           : std::optional(found->second.toStdString());
        }
    }
    return settings;
}

Outcome PlasmaWorkspace::restoreNativeSettings(const NativePictureSettings& settings,
                                               const Display& display) {
    WallpaperWrite values;
    std::map<QString, std::optional<QString>> lockScreenValues;
    for (const auto& [name, value] : settings) {
        if (name.starts_with(lockScreenPrefix)) {
            lockScreenValues[QString::fromStdString(name.substr(std::string(lockScreenPrefix).size()))] =
                value ? std::optional(QString::fromStdString(*value)) : std::nullopt;
            continue;
        }
        std::optional<QString>* target = name == imageKey      ? &values.image
                                         : name == fillModeKey ? &values.fillMode
                                         : name == colorKey    ? &values.color
                                                               : nullptr;
        if (!target) {
            return Outcome::failure(translated(platform_messages::plasmaUnknownSettings));
        }
        if (value) {
            *target = QString::fromStdString(*value);
        } else if (name == imageKey) {
            // A fresh desktop has no Image: Plasma shows the look-and-feel's default. The
            // shell's scripting cannot remove a key (it stores it empty), and Plasma 6.7's
            // live wallpaper keeps showing the processed picture when its Image becomes
            // empty, until plasmashell restarts; so it is shown the default package first.
            *target = QString();
            if (const std::optional<QString> package = defaultWallpaperPackage(packages_)) {
                values.shownBeforeEmptyImage = imageValueForPath(package->toStdString());
            }
        } else {
            values.removed << QString::fromStdString(name);
        }
    }
    // The lock screen first: a desktop written without it would count as restored.
    if (!lockScreenValues.empty() && (!lockScreen_ || !lockScreen_->write(lockScreenValues))) {
        return Outcome::failure(translated(platform_messages::plasmaLockScreenNotWritten));
    }
    return write(values, display);
}

Outcome PlasmaWorkspace::restoreLockScreen(const NativePictureSettings& recorded,
                                           const Display&) {
    std::map<QString, std::optional<QString>> values;
    for (const auto& [name, value] : recorded) {
        if (name.starts_with(lockScreenPrefix)) {
            values[QString::fromStdString(name.substr(std::string(lockScreenPrefix).size()))] =
                value ? std::optional(QString::fromStdString(*value)) : std::nullopt;
        }
    }
    if (values.empty() || !lockScreen_ || !lockScreen_->write(values)) {
        return Outcome::failure(translated(platform_messages::plasmaLockScreenNotWritten));
    }
    return Outcome::success();
}

Outcome PlasmaWorkspace::setDesktopImageURL(const Url& url, const Display& display,
                                            const DesktopPictureOptions& options) {
    if (!url.isFileURL()) {
        return Outcome::failure(translated(platform_messages::plasmaNotAFile));
    }
    return setImage(imageValueForPath(url.path()), display, options);
}

Outcome PlasmaWorkspace::setImage(const QString& image, const Display& display,
                                  const DesktopPictureOptions& options) {
    WallpaperWrite values;
    values.image = image;
    const std::optional<int> fillMode = fillModeForOptions(options);
    if (fillMode) {
        values.fillMode = QString::number(*fillMode);
    }
    // A stretched picture covers the whole screen, so its colour never shows: the user's
    // colour is then left exactly as it is rather than replaced by one nobody sees.
    if (options.fillColor && fillMode != stretchFillMode) {
        values.color = QString::fromStdString(formatConfigColor(*options.fillColor));
    }
    return write(values, display);
}

Outcome PlasmaWorkspace::setDesktopImageURLs(const Url& light, const Url& dark,
                                             const Display& display,
                                             const DesktopPictureOptions& options) {
    if (!light.isFileURL() || !dark.isFileURL()) {
        return Outcome::failure(translated(platform_messages::plasmaNotAFile));
    }
    const Result<QString> package = makeSchemePackage(QString::fromStdString(light.path()),
                                                      QString::fromStdString(dark.path()));
    if (!package.succeeded()) {
        return Outcome::failure(fillIn(translated(platform_messages::plasmaPackageNotMade),
                                       package.error()));
    }
    // Named as Plasma names a package it shows: the folder, with its closing slash.
    const Outcome outcome = setImage(
        imageValueForPath(package.value().toStdString()) + QLatin1Char('/'), display, options);
    if (outcome.succeeded()) {
        made_[package.value()] = MadePackage{light, dark};
    }
    return outcome;
}

Outcome PlasmaWorkspace::write(const WallpaperWrite& values, const Display& display) {
    const auto screen = target(display);
    if (!screen) {
        return Outcome::failure(translated(platform_messages::plasmaNoScreen));
    }
    // Whatever happens below, what was read before no longer holds.
    kept_.clear();
    const ScriptResult result = shell_.evaluate(writeWallpaperScript(*screen, values));
    if (!result.succeeded()) {
        return Outcome::failure(result.error());
    }
    const auto answer = parseWallpaperAnswer(result.value());
    if (!answer) {
        return Outcome::failure(translated(platform_messages::plasmaUnreadableAnswer));
    }
    if (!answer->found) {
        return Outcome::failure(translated(platform_messages::plasmaNoDesktop));
    }
    if (!answer->written) {
        // Another plugin (a slideshow, say) is in use: switching it away would lose the
        // user's own setting, so nothing is changed.
        return Outcome::failure(
            fillIn(translated(platform_messages::plasmaOtherPlugin), answer->plugin.toStdString()));
    }
    return Outcome::success();
}

}  // namespace quillhaven::plasma
