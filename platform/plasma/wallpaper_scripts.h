#pragma once

// The scripts that read and write a desktop's wallpaper through Plasma's scripting API, and
// the reading of their answers. Every value goes into a script as a JSON string literal, so
// quotes, backslashes, line breaks and any non-ASCII text in a path stay data and never
// become code. Each script prints exactly one JSON object.

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/desktop_services.h"
#include "core/url.h"

namespace quillhaven::plasma {

inline constexpr const char* imagePlugin = "org.kde.image";

// `text` (UTF-8) as a JavaScript string literal, quotes included. Besides what JSON
// escapes, U+2028 and U+2029 are escaped since older script engines end a line there.
std::string scriptStringLiteral(std::string_view text);

// The Plasma screen a script works on: the one Plasma maps the connector to, or, where the
// shell cannot map connectors, the number Plasma would give the display.
// With an activity, the script works on that activity's desktop on the screen instead of the
// one showing now.
struct ScreenTarget {
    std::string connector;
    int fallbackNumber = 0;
    std::string activity;
    // The display's place in the layout, which tells Plasma's number for it where the shell
    // cannot map a connector (Plasma 5.27): its screens are renumbered when the primary
    // changes, their places stay.
    std::optional<Rect> geometry;
};

// The script's declarations that name the screen.
std::string screenDeclarations(const ScreenTarget& screen);

// Reads the wallpaper plugin and, for the image plugin, its Image, FillMode and Color on
// the desktop of the screen.
QString readWallpaperScript(const ScreenTarget& screen);

// Each value is written as text exactly as given, and only when the desktop holds another;
// an absent one is left as it is.
struct WallpaperWrite {
    std::optional<QString> image;
    std::optional<QString> fillMode;
    std::optional<QString> color;
    // Keys removed again (writing `undefined` stores them empty: the scripting cannot
    // delete a key).
    QStringList removed;
    // Written just before an empty `image`: Plasma 6.7's live wallpaper keeps what it shows
    // when its Image becomes empty, so it is shown this picture first, the one an empty
    // Image stands for.
    std::optional<QString> shownBeforeEmptyImage;
};

// Writes the values to every desktop of the screen, but only when all of them use the
// image plugin: a slideshow or another plugin is never switched away from.
QString writeWallpaperScript(const ScreenTarget& screen, const WallpaperWrite& values);

struct WallpaperReading {
    bool found = false;  // a desktop exists on that screen
    QString plugin;
    QString image;
    int fillMode = 2;
    QString color;          // the Color text, empty when unset
    QString fillModeText;   // the FillMode text, empty when unset
    QSet<QString> presentKeys;  // the keys the image wallpaper's settings hold
    bool written = false;  // a write script changed the settings
};

// None when the answer is not the JSON object the scripts print.
std::optional<WallpaperReading> parseWallpaperAnswer(const QString& answer);

// The Image value as a URL: a file URL for a local path or "file:" URL, the URL itself for
// another scheme, none when empty or unreadable.
std::optional<Url> urlForImageValue(const QString& value);
// The Image value for a local path: a "file:" URL, as Plasma writes it itself.
QString imageValueForPath(const std::string& path);

}  // namespace quillhaven::plasma
