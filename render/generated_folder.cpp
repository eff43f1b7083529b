// The generated folder: where it lies, which files belong to it, and its clean-up.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/log_categories.h"
#include "render/wallpaper_processor.h"

namespace quillhaven {

namespace {

bool isUpperHex(std::string_view text) {
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F')) {
            return false;
        }
    }
    return true;
}

// The names this renderer gives its files: "quillhaven-" + an upper-case UUID + ".png", and
// the temporary file a write goes through, the same name + "." + six letters or digits (left
// behind only when the process dies during a write).
bool isOwnFileName(std::string_view name) {
    constexpr std::string_view prefix = "quillhaven-";
    if (!name.starts_with(prefix)) {
        return false;
    }
    name.remove_prefix(prefix.size());
    for (const std::size_t length : {8, 4, 4, 4, 12}) {
        if (name.size() < length + 1 || !isUpperHex(name.substr(0, length))) {
            return false;
        }
        name.remove_prefix(length);
        if (length != 12) {
            if (name.front() != '-') {
                return false;
            }
            name.remove_prefix(1);
        }
    }
    if (!name.starts_with(".png")) {
        return false;
    }
    name.remove_prefix(4);
    if (name.empty()) {
        return true;
    }
    if (name.size() != 7 || name.front() != '.') {
        return false;
    }
    for (const char c : name.substr(1)) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// A wallpaper package made for a light and dark pair (by the Plasma backend) beside its
// light picture: that picture's name with ".wallpaper" for ".png".
constexpr std::string_view packageSuffix = ".wallpaper";

std::optional<std::string> lightPictureOfPackage(std::string_view name) {
    if (!name.ends_with(packageSuffix)) {
        return std::nullopt;
    }
    std::string picture(name.substr(0, name.size() - packageSuffix.size()));
    picture += ".png";
    return isOwnFileName(picture) ? std::optional(picture) : std::nullopt;
}

// A picture in a package, named by its size: "3456x2234.png".
bool isSizedPictureName(std::string_view name) {
    const std::size_t x = name.find('x');
    if (x == 0 || x == std::string_view::npos || !name.ends_with(".png")) {
        return false;
    }
    const std::string_view height = name.substr(x + 1, name.size() - x - 1 - 4);
    const std::string_view width = name.substr(0, x);
    const auto digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    };
    return digits(width) && digits(height);
}

// The sized pictures in the folder `name` under `parent`, removed; then the folder, when
// that left it empty. Nothing is followed through a link.
void removePicturesAndFolder(int parent, const char* name) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    const int listingHandle = ::dup(folder);
    DIR* listing = listingHandle < 0 ? nullptr : ::fdopendir(listingHandle);
    std::vector<std::string> names;
    if (listing != nullptr) {
        while (const dirent* entry = ::readdir(listing)) {
            names.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    } else if (listingHandle >= 0) {
        ::close(listingHandle);
    }
    for (const std::string& entry : names) {
        struct stat status {};
        if (isSizedPictureName(entry) &&
            ::fstatat(folder, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            ::unlinkat(folder, entry.c_str(), 0);
        }
    }
    ::close(folder);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A package as the backend lays it out: metadata.json and the pictures in contents/images
// and contents/images_dark. Anything else found in it stays, with the folders that hold it.
void removeOwnPackage(int generated, const std::string& name) {
    const int package =
        ::openat(generated, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (package < 0) {
        return;
    }
    const int contents =
        ::openat(package, "contents", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (contents >= 0) {
        removePicturesAndFolder(contents, "images");
        removePicturesAndFolder(contents, "images_dark");
        ::close(contents);
        ::unlinkat(package, "contents", AT_REMOVEDIR);
    }
    struct stat status {};
    if (::fstatat(package, "metadata.json", &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
        ::unlinkat(package, "metadata.json", 0);
    }
    ::close(package);
    if (::unlinkat(generated, name.c_str(), AT_REMOVEDIR) != 0) {
        qCWarning(logRender, "Old wallpaper package %s not removed: %s", name.c_str(),
                  std::strerror(errno));
    }
}

}  // namespace

WallpaperProcessor::WallpaperProcessor(Url outputDirectory,
                                       std::optional<std::string> isolatedRenderer)
    : outputDirectory_(std::move(outputDirectory)),
      isolatedRenderer_(std::move(isolatedRenderer)) {}

bool WallpaperProcessor::isGeneratedWallpaper(const Url& url) const {
    const std::string candidate = url.standardized().path();
    const std::string prefix = outputDirectory_.standardized().path() + "/";
    return candidate.starts_with(prefix);
}

void WallpaperProcessor::removeOldGeneratedWallpapers(const std::optional<Url>& keeping) const {
    removeOldGeneratedWallpapers(keeping ? std::vector<Url>{*keeping} : std::vector<Url>{});
}

void WallpaperProcessor::removeOldGeneratedWallpapers(const std::vector<Url>& keeping) const {
    // Only regular files with the renderer's own names go; anything else the user put in the
    // folder (other files, folders, links) stays. The folder is opened without following a
    // link, and every entry is examined and removed relative to that open folder, so a link
    // can never lead the removal anywhere else.
    const int folder = ::open(outputDirectory_.path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        // No folder yet is no failure; anything else leaves old pictures behind.
        if (errno != ENOENT) {
            qCWarning(logRender, "Generated folder %s not cleaned: %s",
                      outputDirectory_.path().c_str(), std::strerror(errno));
        }
        return;
    }
    const int listingHandle = ::dup(folder);
    DIR* listing = listingHandle < 0 ? nullptr : ::fdopendir(listingHandle);
    if (listing == nullptr) {
        if (listingHandle >= 0) {
            ::close(listingHandle);
        }
        ::close(folder);
        return;
    }
    // Collect first: removing while listing would disturb the listing.
    std::vector<std::string> names;
    std::vector<std::string> packages;
    while (const dirent* entry = ::readdir(listing)) {
        if (isOwnFileName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        } else if (lightPictureOfPackage(entry->d_name)) {
            packages.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    const auto kept = [&](const std::string& name) {
        const Url entry = outputDirectory_.appendingPathComponent(name);
        return std::any_of(keeping.begin(), keeping.end(),
                           [&](const Url& url) { return entry.isSameLocation(url); });
    };
    // A picture read from inside a package (as a desktop shows it, named by the package)
    // keeps the package, and with it its light picture.
    const auto keptInside = [&](const std::string& package) {
        const std::string prefix = outputDirectory_.appendingPathComponent(package).path() + '/';
        return std::any_of(keeping.begin(), keeping.end(), [&](const Url& url) {
            return url.isFileURL() && url.path().starts_with(prefix);
        });
    };
    std::vector<std::string> lightsOfKeptPackages;
    // A package goes with its light picture.
    for (const std::string& package : packages) {
        const std::string light = *lightPictureOfPackage(package);
        if (keptInside(package)) {
            lightsOfKeptPackages.push_back(light);
        } else if (!kept(light)) {
            removeOwnPackage(folder, package);
        }
    }
    for (const std::string& name : names) {
        if (kept(name) || std::find(lightsOfKeptPackages.begin(), lightsOfKeptPackages.end(),
                                    name) != lightsOfKeptPackages.end()) {
            continue;
        }
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode)) {
            continue;
        }
        // A failure leaves the file; the rest go on.
        if (::unlinkat(folder, name.c_str(), 0) != 0) {
            qCWarning(logRender, "Old generated picture %s not removed: %s", name.c_str(),
                      std::strerror(errno));
        }
    }
    ::close(folder);
}

}  // namespace quillhaven
