// Reads just enough of a HEIF file's boxes to follow its items the way libheif does: the one
// 'meta' box, its 'pitm', 'iinf', 'iref', and 'iloc' with 'idat' for the canvases of grids
// and overlays. Wherever libheif and this reading could differ
// (a box twice, a reference list whose size does not add up), the file is taken as damaged.

#include "render/heif_items.h"

#include <libheif/heif.h>

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace quillhaven {

namespace {

// No real file derives an image from a derived image more than once or twice ('grid' of
// 'iden' of 'hvc1'); libheif follows every step on its own stack.
constexpr int maxDerivationDepth = 8;

class Reader {
public:
    Reader(const std::uint8_t* begin, const std::uint8_t* end) : at_(begin), end_(end) {}

    bool atEnd() const { return at_ == end_; }
    bool failed() const { return failed_; }
    const std::uint8_t* position() const { return at_; }

    std::uint64_t read(int bytes) {
        if (failed_ || end_ - at_ < bytes) {
            failed_ = true;
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = (value << 8) | *at_++;
        }
        return value;
    }
    std::uint32_t id(bool wide) { return static_cast<std::uint32_t>(read(wide ? 4 : 2)); }
    void skip(std::size_t bytes) {
        if (failed_ || static_cast<std::size_t>(end_ - at_) < bytes) {
            failed_ = true;
            return;
        }
        at_ += bytes;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    bool failed_ = false;
};

using FourCC = std::uint32_t;

constexpr FourCC fourcc(std::string_view text) {
    return (FourCC(std::uint8_t(text[0])) << 24) | (FourCC(std::uint8_t(text[1])) << 16) |
           (FourCC(std::uint8_t(text[2])) << 8) | FourCC(std::uint8_t(text[3]));
}

struct Box {
    FourCC type = 0;
    const std::uint8_t* content = nullptr;  // past the header
    const std::uint8_t* end = nullptr;
};

// The next box in `reader`, which it steps over; none when it does not fit.
std::optional<Box> nextBox(Reader& reader, const std::uint8_t* rangeEnd) {
    const std::uint8_t* start = reader.position();
    std::uint64_t size = reader.read(4);
    Box box;
    box.type = static_cast<FourCC>(reader.read(4));
    if (size == 1) {
        size = reader.read(8);
    } else if (size == 0) {
        size = static_cast<std::uint64_t>(rangeEnd - start);
    }
    if (box.type == fourcc("uuid")) {
        reader.skip(16);
    }
    const auto header = static_cast<std::uint64_t>(reader.position() - start);
    if (reader.failed() || size < header || size > static_cast<std::uint64_t>(rangeEnd - start)) {
        return std::nullopt;
    }
    box.content = reader.position();
    box.end = start + size;
    reader.skip(static_cast<std::size_t>(box.end - box.content));
    return box;
}

// Every box in [begin, end); none when one does not fit.
std::optional<std::vector<Box>> boxesIn(const std::uint8_t* begin, const std::uint8_t* end) {
    Reader reader(begin, end);
    std::vector<Box> boxes;
    while (!reader.atEnd()) {
        const std::optional<Box> box = nextBox(reader, end);
        if (!box) {
            return std::nullopt;
        }
        boxes.push_back(*box);
    }
    return boxes;
}

// The box of `type` among `boxes`, none when there is none; `twice` is set when there are
// more.
std::optional<Box> single(const std::vector<Box>& boxes, FourCC type, bool& twice) {
    std::optional<Box> found;
    for (const Box& box : boxes) {
        if (box.type == type) {
            twice = twice || found.has_value();
            found = box;
        }
    }
    return found;
}

// Where an item's data lies: in the file, or in the 'idat' box.
struct ItemData {
    bool inIdat = false;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // 0: to the end
};

struct Items {
    std::uint32_t primary = 0;
    std::map<std::uint32_t, ItemData> data;  // the first extent of each item located
    std::optional<Box> idat;
    std::map<std::uint32_t, FourCC> types;  // each item's type, by ID
    // Each item's references of one kind ('dimg', 'auxl'), every list of them joined.
    std::map<std::uint32_t, std::vector<std::uint32_t>> derivedFrom;
    std::map<std::uint32_t, std::vector<std::uint32_t>> auxiliaryOf;
};

bool readPrimary(const Box& pitm, Items& items) {
    Reader reader(pitm.content, pitm.end);
    const auto version = reader.read(1);
    reader.skip(3);
    items.primary = reader.id(version != 0);
    return !reader.failed();
}

bool readItemInfo(const Box& iinf, Items& items) {
    Reader reader(iinf.content, iinf.end);
    const auto version = reader.read(1);
    reader.skip(3);
    const std::uint64_t count = reader.read(version > 0 ? 4 : 2);
    if (reader.failed()) {
        return false;
    }
    if (count == 0) {
        return true;  // libheif reads no entry then
    }
    const auto children = boxesIn(reader.position(), iinf.end);
    if (!children) {
        return false;
    }
    for (const Box& infe : *children) {
        if (infe.type != fourcc("infe")) {
            continue;
        }
        Reader entry(infe.content, infe.end);
        const auto entryVersion = entry.read(1);
        entry.skip(3);
        if (entryVersion < 2) {
            // Before version 2 an entry has no item type: never an image.
            const std::uint32_t id = entry.id(false);
            if (entry.failed() || !items.types.emplace(id, 0).second) {
                return false;
            }
            continue;
        }
        const std::uint32_t id = entry.id(entryVersion != 2);
        entry.skip(2);  // protection index
        const auto type = static_cast<FourCC>(entry.read(4));
        if (entry.failed() || !items.types.emplace(id, type).second) {
            return false;
        }
    }
    return true;
}

bool readReferences(const Box& iref, Items& items) {
    Reader reader(iref.content, iref.end);
    const auto version = reader.read(1);
    reader.skip(3);
    while (!reader.failed() && !reader.atEnd()) {
        // libheif reads the references one after the other and never skips by the sizes
        // they give; a size that disagrees would have the two readings part.
        const std::optional<Box> reference = nextBox(reader, iref.end);
        if (!reference) {
            return false;
        }
        Reader list(reference->content, reference->end);
        const std::uint32_t from = list.id(version != 0);
        const auto count = list.read(2);
        std::vector<std::uint32_t> to;
        for (std::uint64_t i = 0; i < count && !list.failed(); ++i) {
            to.push_back(list.id(version != 0));
        }
        if (list.failed() || !list.atEnd()) {
            return false;
        }
        std::map<std::uint32_t, std::vector<std::uint32_t>>* kind =
            reference->type == fourcc("dimg")   ? &items.derivedFrom
            : reference->type == fourcc("auxl") ? &items.auxiliaryOf
                                                : nullptr;
        if (kind) {
            std::vector<std::uint32_t>& joined = (*kind)[from];
            joined.insert(joined.end(), to.begin(), to.end());
        }
    }
    return !reader.failed();
}

// The first extent of each item ('iloc'); an item built from other items' data (method 2)
// has none here.
bool readLocations(const Box& iloc, Items& items) {
    Reader reader(iloc.content, iloc.end);
    const auto version = reader.read(1);
    reader.skip(3);
    const auto sizes = reader.read(1);
    const auto more = reader.read(1);
    const int offsetSize = static_cast<int>(sizes >> 4);
    const int lengthSize = static_cast<int>(sizes & 15);
    const int baseSize = static_cast<int>(more >> 4);
    const int indexSize = version == 1 || version == 2 ? static_cast<int>(more & 15) : 0;
    const auto count = reader.read(version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < count && !reader.failed(); ++i) {
        const std::uint32_t id = reader.id(version >= 2);
        std::uint64_t method = 0;
        if (version == 1 || version == 2) {
            method = reader.read(2) & 15;
        }
        reader.skip(2);  // data reference index
        const std::uint64_t base = reader.read(baseSize);
        const auto extents = reader.read(2);
        for (std::uint64_t e = 0; e < extents && !reader.failed(); ++e) {
            reader.read(indexSize);
            const std::uint64_t offset = reader.read(offsetSize);
            const std::uint64_t length = reader.read(lengthSize);
            if (e == 0 && method < 2) {
                items.data[id] = ItemData{method == 1, base + offset, length};
            }
        }
    }
    return !reader.failed();
}

// The canvas a grid ('grid') or an overlay ('iovl') composes, from the start of its data:
// a version and flags byte, then for a grid its rows and columns less one, for an overlay
// four 16-bit fill colours; then the width and height, of 32 bits where flag 1 is set.
std::optional<std::uint64_t> canvasPixels(FourCC type, const std::uint8_t* begin,
                                          const std::uint8_t* end) {
    Reader reader(begin, end);
    reader.skip(1);
    const bool wide = (reader.read(1) & 1) != 0;
    reader.skip(type == fourcc("grid") ? 2 : 8);
    // Two 32-bit sides multiply within 64 bits.
    const std::uint64_t width = reader.read(wide ? 4 : 2);
    const std::uint64_t height = reader.read(wide ? 4 : 2);
    if (reader.failed()) {
        return std::nullopt;
    }
    return width * height;
}

std::optional<Items> readItems(const std::uint8_t* data, std::size_t size) {
    const auto top = [&] {
        // libheif stops at the first top-level box that does not fit and keeps what came
        // before; so does this.
        Reader reader(data, data + size);
        std::vector<Box> boxes;
        while (!reader.atEnd()) {
            const std::optional<Box> box = nextBox(reader, data + size);
            if (!box) {
                break;
            }
            boxes.push_back(*box);
        }
        return boxes;
    }();
    bool twice = false;
    const std::optional<Box> meta = single(top, fourcc("meta"), twice);
    if (!meta || twice || meta->end - meta->content < 4) {
        return std::nullopt;
    }
    const auto children = boxesIn(meta->content + 4, meta->end);  // past version and flags
    if (!children) {
        return std::nullopt;
    }
    const std::optional<Box> pitm = single(*children, fourcc("pitm"), twice);
    const std::optional<Box> iinf = single(*children, fourcc("iinf"), twice);
    const std::optional<Box> iref = single(*children, fourcc("iref"), twice);
    const std::optional<Box> iloc = single(*children, fourcc("iloc"), twice);
    Items items;
    items.idat = single(*children, fourcc("idat"), twice);
    if (twice || !pitm || !iinf || !readPrimary(*pitm, items) || !readItemInfo(*iinf, items) ||
        (iref && !readReferences(*iref, items)) || (iloc && !readLocations(*iloc, items))) {
        return std::nullopt;
    }
    return items;
}

// The item types the libheif in use makes images of, and so can be asked to decode.
bool isImageType(FourCC type) {
    static const std::set<FourCC> types = [] {
        std::set<FourCC> known{fourcc("hvc1"), fourcc("av01"), fourcc("grid"), fourcc("iden"),
                               fourcc("iovl")};
        const auto version = heif_get_version_number();  // 0xMMmmpp00
        if (version >= 0x01100000) {
            known.insert({fourcc("unci"), fourcc("vvc1")});
        }
        if (version >= 0x01110000) {
            known.insert({fourcc("jpeg"), fourcc("j2k1"), fourcc("mski")});
        }
        return known;
    }();
    return types.count(type) != 0;
}

bool isDerived(FourCC type) {
    return type == fourcc("grid") || type == fourcc("iden") || type == fourcc("iovl");
}

class Walk {
public:
    Walk(const Items& items, const std::uint8_t* file, std::size_t size, std::int64_t maxPixels)
        : items_(items), file_(file), size_(size), maxPixels_(maxPixels) {}

    // Whether `id` and everything it is drawn from is sound; each item is checked once.
    bool sound(std::uint32_t id, int depth) {
        if (done_.count(id) != 0) {
            return true;
        }
        const auto type = items_.types.find(id);
        if (type == items_.types.end() || !isImageType(type->second) ||
            depth > maxDerivationDepth || !onPath_.insert(id).second) {
            return false;
        }
        if ((type->second == fourcc("grid") || type->second == fourcc("iovl")) &&
            !canvasWithin(id, type->second)) {
            return false;
        }
        if (isDerived(type->second)) {
            const auto sources = items_.derivedFrom.find(id);
            if (sources != items_.derivedFrom.end()) {
                for (const std::uint32_t source : sources->second) {
                    if (!sound(source, depth + 1)) {
                        return false;
                    }
                }
            }
        }
        onPath_.erase(id);
        done_.insert(id);
        return true;
    }

    // Whether every auxiliary image of an item already checked is sound, and what it is
    // drawn from; libheif decodes an alpha image along with the image it belongs to.
    bool auxiliariesSound() {
        for (bool more = true; more;) {
            more = false;
            for (const auto& [auxiliary, masters] : items_.auxiliaryOf) {
                if (done_.count(auxiliary) != 0 || !touchesDone(masters)) {
                    continue;
                }
                // An auxiliary item that is no image is one libheif never decodes.
                const auto type = items_.types.find(auxiliary);
                if (type == items_.types.end() || !isImageType(type->second)) {
                    continue;
                }
                if (!sound(auxiliary, 0)) {
                    return false;
                }
                more = true;
            }
        }
        return true;
    }

private:
    // Whether the item's canvas can be read and is within the bound.
    bool canvasWithin(std::uint32_t id, FourCC type) const {
        const auto located = items_.data.find(id);
        if (located == items_.data.end()) {
            return false;
        }
        const ItemData& data = located->second;
        const std::uint8_t* begin = file_;
        const std::uint8_t* end = file_ + size_;
        if (data.inIdat) {
            if (!items_.idat) {
                return false;
            }
            begin = items_.idat->content;
            end = items_.idat->end;
        }
        if (data.offset > static_cast<std::uint64_t>(end - begin)) {
            return false;
        }
        begin += data.offset;
        if (data.length != 0 && data.length < static_cast<std::uint64_t>(end - begin)) {
            end = begin + data.length;
        }
        const std::optional<std::uint64_t> pixels = canvasPixels(type, begin, end);
        return pixels && *pixels > 0 && *pixels <= static_cast<std::uint64_t>(maxPixels_);
    }

    bool touchesDone(const std::vector<std::uint32_t>& ids) const {
        for (const std::uint32_t id : ids) {
            if (done_.count(id) != 0) {
                return true;
            }
        }
        return false;
    }

    const Items& items_;
    const std::uint8_t* file_;
    std::size_t size_;
    std::int64_t maxPixels_;
    std::set<std::uint32_t> done_;
    std::set<std::uint32_t> onPath_;
};

}  // namespace

bool heifItemsSound(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels) {
    const std::optional<Items> items = readItems(data, size);
    if (!items) {
        return false;
    }
    Walk walk(*items, data, size, maxPixels);
    return walk.sound(items->primary, 0) && walk.auxiliariesSound();
}

}  // namespace quillhaven
