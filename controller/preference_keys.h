#pragma once

namespace quillhaven::preference_keys {

// The persisted enabled flag.
inline constexpr const char* enabled = "quillHaven.enabled";
// The record of the user's own picture, restored when the effect is switched off.
inline constexpr const char* originalWallpaper = "quillHaven.originalWallpaper";
// The user's picture for the dark colour scheme, where it is not the one above.
inline constexpr const char* originalDarkWallpaper = "quillHaven.originalDarkWallpaper";
// The user's lock screen picture, where the desktop has one of its own.
inline constexpr const char* originalLockScreenWallpaper =
    "quillHaven.originalLockScreenWallpaper";
inline constexpr const char* originalImageScaling = "quillHaven.originalImageScaling";
inline constexpr const char* originalAllowClipping = "quillHaven.originalAllowClipping";
inline constexpr const char* originalFillColor = "quillHaven.originalFillColor";
// Whether the lock screen's own picture (Plasma's) is processed too; true when absent. Read
// at start-up.
inline constexpr const char* processLockScreen = "quillHaven.processLockScreen";
// Beside the four keys above, the desktop's own settings that the user had (see
// NativePictureSettings), and those the desktop held right after the generated picture was
// set: a setting that still holds the latter was not changed by the user since.
inline constexpr const char* originalDesktopSettings = "quillHaven.originalDesktopSettings";
inline constexpr const char* appliedDesktopSettings = "quillHaven.appliedDesktopSettings";
// The activities with a record of their own, their ids separated by commas. An activity's
// record keeps the keys above with "quillHaven.activity.<id>." in place of "quillHaven.".
inline constexpr const char* recordedActivities = "quillHaven.recordedActivities";

}  // namespace quillhaven::preference_keys
