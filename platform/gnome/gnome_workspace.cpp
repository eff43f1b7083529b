/*
 * Implements the GNOME workspace on top of BackgroundSettings. Reads turn picture-uri values into
 * Urls and resolve an XML background to the picture it shows now at the display's size. Writes
 * turn local Urls into file URIs, check for locked keys, and hand all four keys to one delayed
 * write. Every public method answers none or a failure when the background schema was not found at
 * construction. lastReadFailure_ is cleared by desktopImageURL and set by pictureNamedBy when an
 * XML background cannot be used.
 */
#include "platform/gnome/gnome_workspace.h"

#include <gio/gio.h>

#include <QString>
#include <chrono>
#include <cmath>

#include "controller/translation_marker.h"
#include "core/log_categories.h"
#include "core/translation.h"
#include "platform/gnome/background_xml.h"
#include "platform/gnome/gnome_background_settings.h"
#include "platform/gnome/gnome_background_style.h"
#include "platform/gnome/gnome_color_text.h"
#include "platform/gnome/mutter_display_config.h"
#include "platform/messages/platform_messages.h"

namespace quillhaven::gnome {
namespace {

// GNOME's stock backgrounds and every slideshow tool name their XML files so.
bool isBackgroundXml(const std::string& path) {
    // Case-insensitive, so "Stock.XML" counts as well as "stock.xml".
    return QString::fromStdString(path).endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
}

// Only file URLs with an absolute path qualify; a relative path or another scheme gives none,
// which setPictures reports as not local.
std::optional<std::string> fileUriForUrl(const Url& url) {
    const std::string path = url.path();
    if (!url.isFileURL() || path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        return std::nullopt;
    }
    std::string text(uri);
    g_free(uri);
    return text;
}

// unknownKey falls through to the return after the switch, which also catches any value outside
// the enum.
Outcome outcomeOf(SettingsWrite write) {
    switch (write) {
        case SettingsWrite::taken:
            return Outcome::success();
        case SettingsWrite::notConfirmed:
            return Outcome::failure(translated(platform_messages::gnomeServiceSilent));
        case SettingsWrite::unknownKey:
            break;
    }
    return Outcome::failure(translated(platform_messages::gnomeUnknownSettings));
}

}  // namespace

std::optional<Url> urlForPictureUri(const std::string& uri) {
    if (uri.empty()) {
        return std::nullopt;
    }
    // A bare absolute path is taken as a local file as it stands, without any unescaping.
    if (uri.front() == '/') {
        return Url("file", uri);
    }
    // A value without a valid scheme, such as "pictures/a.png", gives null here and so reads as
    // none.
    gchar* scheme = g_uri_parse_scheme(uri.c_str());
    if (!scheme) {
        return std::nullopt;
    }
    const std::string schemeText(scheme);
    g_free(scheme);
    if (g_ascii_strcasecmp(schemeText.c_str(), "file") != 0) {
        gchar* lower = g_ascii_strdown(schemeText.c_str(), -1);
        Url other(lower, uri.substr(schemeText.size() + 1));
        g_free(lower);
        return other;
    }
    gchar* hostname = nullptr;
    // The path comes back unescaped, and the host is reported separately; a URI that does not
    // decode, or that names a host other than localhost, becomes a scheme-less Url holding the
    // whole URI.
    gchar* path = g_filename_from_uri(uri.c_str(), &hostname, nullptr);
    const bool local = path && (!hostname || g_ascii_strcasecmp(hostname, "localhost") == 0);
    std::optional<Url> url = local ? Url("file", path) : Url("", uri);
    g_free(path);
    g_free(hostname);
    return url;
}

GnomeWorkspace::GnomeWorkspace(std::shared_ptr<MutterDisplayConfig> displays)
    : settings_(BackgroundSettings::open()), displays_(std::move(displays)) {}

GnomeWorkspace::~GnomeWorkspace() = default;

// False tells the caller that no change notices will come; a later call replaces the earlier
// callback.
bool GnomeWorkspace::watch(Task changed) {
    if (!settings_) {
        return false;
    }
    settings_->onChange(std::move(changed));
    return true;
}

std::optional<Url> GnomeWorkspace::desktopImageURL(const Display& display) {
    // Cleared first so that an earlier failure is not reported for this read; darkDesktopImageURL
    // does not clear it, though it may set it.
    lastReadFailure_.clear();
    if (!settings_) {
        return std::nullopt;
    }
    return pictureNamedBy(settings_->read().pictureUri, display);
}

std::optional<Url> GnomeWorkspace::darkDesktopImageURL(const Display& display) {
    if (!settings_) {
        return std::nullopt;
    }
    // Comparing the optionals also catches a dark key naming the same text as the light one, which
    // means no separate dark picture.
    const BackgroundValues values = settings_->read();
    // An empty or missing dark key makes GNOME show the light picture in the dark scheme too.
    if (!values.pictureUriDark || values.pictureUriDark->empty() ||
        values.pictureUriDark == values.pictureUri) {
        return std::nullopt;
    }
    return pictureNamedBy(values.pictureUriDark, display);
}

std::optional<Url> GnomeWorkspace::pictureNamedBy(const std::optional<std::string>& uri,
                                                  const Display& display) {
    // Non-file URLs and non-XML files are returned as they are; whether the file exists is not
    // checked here.
    std::optional<Url> url = uri ? urlForPictureUri(*uri) : std::nullopt;
    if (!url || !url->isFileURL() || !isBackgroundXml(url->path())) {
        return url;
    }
    // GNOME picks the size for the monitor as its shell lays it out.
    const QSize monitor(static_cast<int>(std::lround(display.geometry.width)),
                        static_cast<int>(std::lround(display.geometry.height)));
    // The geometry is rounded to whole pixels, so 1919.6 by 1080.4 becomes 1920 by 1080, and the
    // slide is chosen by the current wall-clock time.
    const Result<std::string> picture =
        pictureShownFromFile(url->path(), monitor, std::chrono::system_clock::now());
    if (!picture.succeeded()) {
        qCWarning(logPlatform, "XML background %s not used: %s", url->path().c_str(),
                  picture.error().c_str());
        // The message names the XML file's path, not the picture inside it.
        lastReadFailure_ = fillIn(translated(platform_messages::gnomeXmlUnusable), url->path());
        return std::nullopt;
    }
    return Url::fileURLWithPath(picture.value());
}

std::optional<DesktopPictureOptions> GnomeWorkspace::desktopImageOptions(const Display&) {
    if (!settings_) {
        return std::nullopt;
    }
    // Scaling and clipping are set only when the nick is in the table; an unknown nick keeps the
    // default options.
    const BackgroundValues values = settings_->read();
    DesktopPictureOptions options;
    if (values.pictureOptions) {
        if (const auto pair = scalingForPictureOptions(*values.pictureOptions)) {
            options.scaling = pair->scaling;
            options.allowClipping = pair->allowClipping;
        }
    }
    if (values.primaryColor) {
        options.fillColor = parseColorText(*values.primaryColor);
    }
    return options;
}

std::optional<NativePictureSettings> GnomeWorkspace::nativeSettings(const Display&) {
    if (!settings_) {
        return std::nullopt;
    }
    // The user's stored values are passed on unchanged as the native settings.
    return settings_->readUserValues();
}

Outcome GnomeWorkspace::restoreNativeSettings(const NativePictureSettings& settings,
                                              const Display& display) {
    if (!settings_) {
        return Outcome::failure(translated(platform_messages::gnomeSchemaMissing));
    }
    // Locks are checked before anything is written, so a locked key makes the restore fail with
    // every key left as it was.
    if (const auto blocker = pictureChangeBlocker(display)) {
        return Outcome::failure(*blocker);
    }
    return outcomeOf(settings_->restoreUserValues(settings));
}

std::optional<std::string> GnomeWorkspace::pictureChangeBlocker(const Display&) {
    if (settings_ && settings_->isLocked()) {
        return std::string(translated(platform_messages::gnomeLocked));
    }
    return std::nullopt;
}

std::optional<SpanLayout> GnomeWorkspace::spanFor(
    const Display& display, const std::optional<NativePictureSettings>& users) {
    // A span needs both the background keys and mutter's layout; a failed layout read also gives
    // none.
    if (!settings_ || !displays_) {
        return std::nullopt;
    }
    const std::optional<MutterLayout> layout = displays_->read();
    if (!layout) {
        return std::nullopt;
    }
    // The user's own value where it was recorded (an unset key shows its default), else the
    // one in force. The colours for shading are never written here, so they are the user's.
    const auto usersValue = [&](const char* key) -> std::optional<std::string> {
        if (users) {
            if (const auto found = users->find(key); found != users->end()) {
                // A key recorded as unset followed its default, so the schema default stands in
                // for it; a key not recorded at all falls back to the value in force.
                return found->second ? found->second : settings_->defaultValue(key);
            }
        }
        return settings_->value(key);
    };
    // secondary-color and color-shading-type are read live because nothing here ever writes them.
    return spanLayoutOf(*layout, display.connector,
                        spanFillOf(usersValue("picture-options"), usersValue("primary-color"),
                                   settings_->value("secondary-color"),
                                   settings_->value("color-shading-type")));
}

Outcome GnomeWorkspace::setDesktopImageURL(const Url& url, const Display& display,
                                           const DesktopPictureOptions& options) {
    // One picture for both colour schemes; the user's own pair comes back through the
    // native settings the controller recorded.
    return setPictures(url, url, display, options);
}

Outcome GnomeWorkspace::setDesktopImageURLs(const Url& light, const Url& dark,
                                            const Display& display,
                                            const DesktopPictureOptions& options) {
    return setPictures(light, dark, display, options);
}

Outcome GnomeWorkspace::setPictures(const Url& light, const Url& dark, const Display&,
                                    const DesktopPictureOptions& options) {
    if (!settings_) {
        return Outcome::failure(translated(platform_messages::gnomeSchemaMissing));
    }
    // Schema, locality and locks are each checked before the write, so any failure among them
    // leaves every key untouched.
    const auto lightUri = fileUriForUrl(light);
    const auto darkUri = fileUriForUrl(dark);
    if (!lightUri || !darkUri) {
        return Outcome::failure(translated(platform_messages::gnomeNotLocal));
    }
    BackgroundValues target;
    target.pictureUri = *lightUri;
    target.pictureUriDark = *darkUri;
    target.pictureOptions = pictureOptionsForOptions(options);
    // Without a fill colour primaryColor stays none, and write() then leaves that key as it is.
    if (options.fillColor) {
        target.primaryColor = formatColorText(*options.fillColor);
    }
    // canWrite checks only the keys target sets, so a locked primary-color blocks only a write
    // that includes a colour.
    if (!settings_->canWrite(target)) {
        return Outcome::failure(translated(platform_messages::gnomeLocked));
    }
    return outcomeOf(settings_->write(target));
}

}  // namespace quillhaven::gnome
