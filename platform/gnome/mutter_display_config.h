#pragma once

// mutter's own account of the monitors (org.gnome.Mutter.DisplayConfig on the session bus):
// the layout read afresh on every call, and its MonitorsChanged signal. On GNOME it is the
// display list, so that the panel, its scale and its neighbours are what mutter draws with.

#include <memory>
#include <optional>
#include <vector>

#include "controller/desktop_services.h"
#include "platform/displays/notch_detection.h"
#include "platform/displays/qscreen_display_service.h"
#include "platform/gnome/mutter_layout.h"

typedef struct _GDBusConnection GDBusConnection;

namespace quillhaven::gnome {

class MutterDisplayConfig {
public:
    // How long a read waits for mutter.
    static constexpr int callTimeoutMs = 2000;

    // None without a session bus.
    static std::shared_ptr<MutterDisplayConfig> connect();
    ~MutterDisplayConfig();
    MutterDisplayConfig(const MutterDisplayConfig&) = delete;
    MutterDisplayConfig& operator=(const MutterDisplayConfig&) = delete;

    // The layout now; none when mutter does not answer (another desktop, a shell restarting).
    std::optional<MutterLayout> read() const;
    // Calls `changed` on the main loop whenever mutter announces a new layout.
    void watch(Task changed);

private:
    explicit MutterDisplayConfig(GDBusConnection* bus);

    GDBusConnection* bus_;
    unsigned int subscription_ = 0;
    std::unique_ptr<Task> changed_;
};

// The displays as mutter lays them out, with the notch on the panel; Qt's screens stand in
// while mutter does not answer.
class MutterDisplayService : public DisplayService {
public:
    explicit MutterDisplayService(std::shared_ptr<MutterDisplayConfig> config,
                                  NotchSources sources = {});
    std::vector<Display> screens() override;
    bool watch(Task changed) override;

private:
    std::shared_ptr<MutterDisplayConfig> config_;
    NotchSources sources_;
    QScreenDisplayService fallback_;
};

}  // namespace quillhaven::gnome
