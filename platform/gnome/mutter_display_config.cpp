/*
 * Talks to mutter's DisplayConfig service over the session bus. connect() obtains the bus, read()
 * calls GetCurrentState and parses the reply into a MutterLayout, and watch() subscribes to
 * MonitorsChanged. MutterDisplayService builds its screens from that layout and turns to fallback_
 * whenever it has no config or a read fails.
 */
#include "platform/gnome/mutter_display_config.h"

#include <gio/gio.h>

#include "core/log_categories.h"

namespace quillhaven::gnome {

namespace {

constexpr const char* service = "org.gnome.Mutter.DisplayConfig";
constexpr const char* path = "/org/gnome/Mutter/DisplayConfig";

void onMonitorsChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant*, gpointer data) {
    (*static_cast<Task*>(data))();
}

}  // namespace

std::shared_ptr<MutterDisplayConfig> MutterDisplayConfig::connect() {
    GError* error = nullptr;
    // The reference returned here is the one the destructor drops with g_object_unref.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        qCDebug(logPlatform, "No session bus for mutter's displays: %s",
                error ? error->message : "unknown");
        g_clear_error(&error);
        return nullptr;
    }
    return std::shared_ptr<MutterDisplayConfig>(new MutterDisplayConfig(bus));
}

MutterDisplayConfig::MutterDisplayConfig(GDBusConnection* bus) : bus_(bus) {}

MutterDisplayConfig::~MutterDisplayConfig() {
    if (subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    }
    g_object_unref(bus_);
}

std::optional<MutterLayout> MutterDisplayConfig::read() const {
    GError* error = nullptr;
    // NO_AUTO_START keeps the call from launching the service when mutter is absent, and
    // callTimeoutMs bounds how long the call blocks.
    GVariant* reply = g_dbus_connection_call_sync(bus_, service, path, service, "GetCurrentState",
                                                  nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  callTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        qCDebug(logPlatform, "mutter's displays not read: %s", error ? error->message : "");
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<MutterLayout> layout = parseCurrentState(reply);
    g_variant_unref(reply);
    if (!layout) {
        qCWarning(logPlatform, "mutter's displays came in a shape not known here");
    }
    return layout;
}

void MutterDisplayConfig::watch(Task changed) {
    // The old subscription holds a pointer to the old Task, so it is removed before changed_
    // replaces and frees that Task.
    if (subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    }
    // The Task lives on the heap so that the pointer handed to the subscription as user data stays
    // valid until the next watch or destruction.
    changed_ = std::make_unique<Task>(std::move(changed));
    subscription_ = g_dbus_connection_signal_subscribe(bus_, service, service, "MonitorsChanged",
                                                       path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       onMonitorsChanged, changed_.get(), nullptr);
}

MutterDisplayService::MutterDisplayService(std::shared_ptr<MutterDisplayConfig> config,
                                           NotchSources sources)
    : config_(std::move(config)), sources_(sources), fallback_(std::move(sources)) {}

std::vector<Display> MutterDisplayService::screens() {
    // The fallback is chosen per call, so a single failed read uses it only for that call.
    const std::optional<MutterLayout> layout = config_ ? config_->read() : std::nullopt;
    if (!layout) {
        return fallback_.screens();
    }
    return mapScreensToDisplays(screensOf(*layout), currentNotchHeights(sources_),
                                namedPanelConnector());
}

bool MutterDisplayService::watch(Task changed) {
    // Without a config the fallback's own answer says whether changes will be reported.
    if (!config_) {
        return fallback_.watch(std::move(changed));
    }
    config_->watch(std::move(changed));
    return true;
}

}  // namespace quillhaven::gnome
