#pragma once

// An in-memory desktop-picture service. Each display (by identifier) has a picture URL and
// its display options, either of which may be absent. Sets succeed and store the picture
// and options unless a failure is scripted; every call is recorded so that tests can check
// what was asked of the desktop and in which order.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controller/desktop_services.h"

namespace quillhaven::testing {

class FakeWorkspace : public Workspace {
public:
    struct SetCall {
        Url url;
        std::optional<Url> dark;  // for a set of a light and a dark picture
        std::string displayIdentifier;
        DesktopPictureOptions options;
        bool succeeded = false;
    };

    // ---- Workspace ----
    std::vector<std::string> activities(const Display&) override { return activities_; }
    std::optional<Url> desktopImageURL(const Display& display) override;
    std::optional<DesktopPictureOptions> desktopImageOptions(const Display& display) override;
    Outcome setDesktopImageURL(const Url& url, const Display& display,
                               const DesktopPictureOptions& options) override;
    std::optional<Url> darkDesktopImageURL(const Display& display) override;
    Outcome setDesktopImageURLs(const Url& light, const Url& dark, const Display& display,
                                const DesktopPictureOptions& options) override;
    std::optional<Url> lockScreenImageURL(const Display& display) override;
    Outcome setLockScreenImageURL(const Url& url, const Display& display) override;
    Outcome restoreLockScreen(const NativePictureSettings& recorded,
                              const Display& display) override;
    std::optional<NativePictureSettings> nativeSettings(const Display& display) override;
    Outcome restoreNativeSettings(const NativePictureSettings& settings,
                                  const Display& display) override;
    std::optional<std::string> pictureChangeBlocker(const Display& display) override;
    std::string lastReadFailure() override { return readFailure_; }
    std::optional<SpanLayout> spanFor(const Display&,
                                      const std::optional<NativePictureSettings>&) override {
        return span_;
    }
    bool spansDisplays() override { return span_.has_value(); }

    // ---- Desktop behaviour ----
    // While on, the desktop keeps its own settings, as GNOME and Plasma do: "picture" and
    // "fill" as text, and a "dark" picture that only a native restore puts back, since a set
    // writes the same picture to it. Settings never set read as unset.
    void setKeepsNativeSettings(bool keeps) { keepsNative_ = keeps; }
    // With native settings kept: the "dark" setting names a picture of its own for the dark
    // colour scheme, as GNOME's picture-uri-dark does, and a pair can be set.
    void setKeepsDarkPicture(bool keeps) { keepsDark_ = keeps; }
    // With native settings kept: the "lock" setting names the lock screen's own picture, as
    // Plasma's screen locker keeps one, and a processed one can be put there.
    void setKeepsLockScreen(bool keeps) { keepsLock_ = keeps; }
    void setNativeSetting(const std::string& displayIdentifier, const std::string& name,
                          std::optional<std::string> value);
    // An administrator's lock: every change fails with this text until cleared.
    void setBlocker(std::optional<std::string> blocker) { blocker_ = std::move(blocker); }
    // Writes report success but do not land, as with a settings service that has stopped.
    void setSwallowsWrites(bool swallows) { swallowsWrites_ = swallows; }
    // Reads answer none with this reason until cleared (a shell that is away).
    void setUnreadable(std::optional<std::string> reason);

    // Activities, the one showing first: each keeps its own desktop on every display, named
    // "<display>@<activity>" in the calls below.
    void setActivities(std::vector<std::string> activities) { activities_ = std::move(activities); }

    // ---- Arranging the desktop ----
    // Puts a picture on a display as if the user had chosen it. `options` none makes
    // desktopImageOptions() answer none.
    void setPicture(const std::string& displayIdentifier, std::optional<Url> url,
                    std::optional<DesktopPictureOptions> options = DesktopPictureOptions{});
    void setOptions(const std::string& displayIdentifier,
                    std::optional<DesktopPictureOptions> options);
    std::optional<Url> picture(const std::string& displayIdentifier) const;
    std::optional<DesktopPictureOptions> options(const std::string& displayIdentifier) const;

    // ---- Scripting failures ----
    // Every set fails with this description until cleared (none).
    void failAllSets(std::optional<std::string> description);
    // The next set fails with this description; queued failures are used one per set,
    // before the persistent one.
    // One picture spread over every display, as GNOME does, composed as given.
    void setSpan(std::optional<SpanLayout> span) { span_ = std::move(span); }

    void failNextSet(std::string description);
    // Called after every set with the recorded call (for tests that must react at once).
    void setOnSet(std::function<void(const SetCall&)> hook) { onSet_ = std::move(hook); }

    // ---- Record of calls ----
    const std::vector<SetCall>& setCalls() const { return setCalls_; }
    std::size_t urlReads() const { return urlReads_; }
    std::size_t optionReads() const { return optionReads_; }
    void clearRecord();

private:
    struct Entry {
        std::optional<Url> url;
        std::optional<DesktopPictureOptions> options;
        NativePictureSettings extra;  // settings besides the URL and options
    };
    std::string keyOf(const Display& display) const;
    std::optional<std::string> nextFailure();
    // The picture a native setting names, where the desktop keeps settings.
    std::optional<Url> pictureSetting(const Display& display, const std::string& name);
    Outcome set(const Url& url, const std::optional<Url>& dark, const Display& display,
                const DesktopPictureOptions& options);
    bool keepsNative_ = false;
    bool keepsDark_ = false;
    bool keepsLock_ = false;
    bool swallowsWrites_ = false;
    bool unreadable_ = false;
    std::optional<std::string> blocker_;
    std::string readFailure_;
    std::vector<std::string> activities_;
    std::map<std::string, Entry> entries_;
    std::deque<std::string> nextFailures_;
    std::optional<std::string> persistentFailure_;
    std::function<void(const SetCall&)> onSet_;
    std::optional<SpanLayout> span_;
    std::vector<SetCall> setCalls_;
    std::size_t urlReads_ = 0;
    std::size_t optionReads_ = 0;
};

}  // namespace quillhaven::testing
