#pragma once

// An in-memory display list that tests set directly, or change as a desktop does (plug,
// unplug, a new mode, scale or rotation, mirroring) with a notice to the watcher; with
// helpers that build the usual displays: a notched notebook panel and a plain external
// monitor.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "controller/desktop_services.h"

namespace quillhaven::testing {

class FakeDisplayService : public DisplayService {
public:
    FakeDisplayService() = default;
    explicit FakeDisplayService(std::vector<Display> displays) : displays_(std::move(displays)) {}

    std::vector<Display> screens() override {
        ++reads_;
        return displays_;
    }

    void setScreens(std::vector<Display> displays) { displays_ = std::move(displays); }

    // Changes as a desktop makes them, each announced to the watcher as it would announce it.
    void plug(Display display);
    void unplug(const std::string& connector);
    // Changes the display on `connector` (its mode, scale, rotation or place) in place.
    void update(const std::string& connector, const std::function<void(Display&)>& change);
    bool watch(Task changed) override {
        changed_ = std::move(changed);
        return canWatch_;
    }
    void setCanWatch(bool canWatch) { canWatch_ = canWatch; }
    void announce() {
        if (changed_ && canWatch_) {
            changed_();
        }
    }
    const std::vector<Display>& displays() const { return displays_; }
    // How many times the list was read.
    std::size_t reads() const { return reads_; }

    // The built-in, primary panel with a notch `notchHeight` device-independent pixels tall
    // (sizes as the window system gives them, the notch in device pixels on the display).
    static Display notchedDisplay(std::string connector = "builtin", double width = 1512,
                                  double height = 982, double ratio = 2, double notchHeight = 32,
                                  double x = 0, double y = 0);
    // A display without a notch, neither built in nor primary.
    static Display plainDisplay(std::string connector = "external", double width = 1920,
                                double height = 1080, double ratio = 1, double x = 0, double y = 0);

private:
    std::vector<Display> displays_;
    std::size_t reads_ = 0;
    Task changed_;
    bool canWatch_ = true;
};

}  // namespace quillhaven::testing
