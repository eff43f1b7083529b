// HEIF files laid out box by box, each sound or not in one way, for the check made before
// libheif follows a file's items.

#include "render/heif_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillhaven {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds HEIF files box by box: an "ftyp", a "meta" holding "pitm", "iinf", an optional "iref",
// "iloc" and "idat", then a small "mdat". It checks that heifItemsSound accepts a file only when
// every item the primary image needs exists, is unique and an image, forms no loop, lies within a
// depth limit and stays under the pixel limit. It also checks that malformed layouts are refused.
// maxPixels is 2^27, which is 134,217,728 pixels.
constexpr std::int64_t maxPixels = std::int64_t{1} << 27;

// Writes the low `bytes` bytes of value, most significant first. For example, put(out, 0x0102, 2)
// appends 1 and then 2.
void put(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// The 32-bit size counts the 8-byte header as well. An empty box has size 8, and a 12-byte payload
// gives 20.
Bytes box(const std::string& type, const Bytes& content) {
    Bytes out;
    put(out, 8 + content.size(), 4);
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// A full box's version and flags are written as four zero bytes, so version 0 with no flags.
Bytes fullBox(const std::string& type, const Bytes& content) {
    Bytes body{0, 0, 0, 0};
    body.insert(body.end(), content.begin(), content.end());
    return box(type, body);
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// width and height are written only for "grid" and "iovl" items; for any other type they are
// ignored.
struct Item {
    std::uint16_t id;
    std::string type;
    // A grid's or an overlay's canvas, kept in the 'idat' box.
    std::uint32_t width = 64;
    std::uint32_t height = 64;
};

struct Reference {
    std::string type;
    std::uint16_t from;
    std::vector<std::uint16_t> to;
};

// "iinf" is version 0, so its item count is 16 bits. Each "infe" is version 2, holding a 16-bit
// ID, protection index 0, a four-character type and an empty name.
Bytes itemInfo(const std::vector<Item>& items) {
    Bytes content;
    put(content, items.size(), 2);
    for (const Item& item : items) {
        Bytes entry{2, 0, 0, 0};  // version 2
        put(entry, item.id, 2);
        put(entry, 0, 2);
        entry.insert(entry.end(), item.type.begin(), item.type.end());
        entry.push_back(0);  // empty name
        content = join({content, box("infe", entry)});
    }
    return fullBox("iinf", content);
}

// "iref" is version 0, so the IDs are 16 bits. Each child box is named by the reference type and
// holds the source ID, a count and the target IDs.
Bytes references(const std::vector<Reference>& list) {
    Bytes content;
    for (const Reference& reference : list) {
        Bytes entry;
        put(entry, reference.from, 2);
        put(entry, reference.to.size(), 2);
        for (const std::uint16_t to : reference.to) {
            put(entry, to, 2);
        }
        content = join({content, box(reference.type, entry)});
    }
    return fullBox("iref", content);
}

// Each grid's and overlay's description in 'idat' (32-bit sizes), located by an 'iloc' of
// version 1.
std::pair<Bytes, Bytes> canvases(const std::vector<Item>& items) {
    Bytes idat;
    // Version 1, 0x44 sets 4-byte offsets and lengths, and 0x00 gives no base offset and no index.
    Bytes iloc{1, 0, 0, 0, 0x44, 0x00};  // version 1; 4-byte offsets and lengths
    std::vector<Bytes> entries;
    for (const Item& item : items) {
        if (item.type != "grid" && item.type != "iovl") {
            continue;
        }
        // Flags 1 selects 32-bit output sizes. A grid uses 4 bytes (version, flags, and rows and
        // columns minus one, both 0 here) before its sizes, and an overlay has 8 bytes of fill
        // values after version and flags. A grid's data is therefore 12 bytes and an overlay's 18.
        Bytes data{0, 1};  // version 0, 32-bit sizes
        data.resize(item.type == "grid" ? 4 : 10, 0);
        put(data, item.width, 4);
        put(data, item.height, 4);
        Bytes entry;
        put(entry, item.id, 2);
        put(entry, 1, 2);  // from 'idat'
        put(entry, 0, 2);
        put(entry, 1, 2);  // one extent
        // Offsets count from the start of the idat payload. Two grids, for example, get offsets 0
        // and 12, each with length 12.
        put(entry, idat.size(), 4);
        put(entry, data.size(), 4);
        entries.push_back(entry);
        idat = join({idat, data});
    }
    put(iloc, entries.size(), 2);
    for (const Bytes& entry : entries) {
        iloc = join({iloc, entry});
    }
    return {box("iloc", iloc), box("idat", idat)};
}

// ftyp comes to 20 bytes and mdat to 11. RefusesFilesThatLibheifMightReadOtherwise relies on both
// sizes to cut out the meta box.
Bytes heif(std::uint16_t primary, const std::vector<Item>& items,
           const std::vector<Reference>& refs) {
    Bytes pitm;
    put(pitm, primary, 2);
    const auto [iloc, idat] = canvases(items);
    const Bytes meta =
        fullBox("meta", join({fullBox("pitm", pitm), itemInfo(items),
                              refs.empty() ? Bytes{} : references(refs), iloc, idat}));
    return join({box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1'}), meta,
                 box("mdat", {1, 2, 3})});
}

TEST(HeifItemsTest, FollowsThePrimaryImageThroughItsReferences) {
    std::vector<Item> chain{{1, "hvc1"}};
    std::vector<Reference> chainRefs;
    // Item 12 derives from 11, and so on down to the coded item 1, a chain of eleven derivations
    // that the check must refuse as too deep.
    for (std::uint16_t id = 2; id <= 12; ++id) {
        chain.push_back({id, "iden"});
        chainRefs.push_back({"dimg", id, {static_cast<std::uint16_t>(id - 1)}});
    }
    struct Case {
        const char* name;
        Bytes file;
        bool sound;
    };
    // Pixel counts for the size cases: 40000 × 30000 = 1.2 billion, well above 2^27, while 8000 ×
    // 6000 = 48 million is below it. 0xffffffff squared is just under 2^64, which does not fit a
    // signed 64-bit product. Items that nothing reachable from the primary uses, such as the
    // broken one in the fourth case, must not count against the file.
    const std::vector<Case> cases{
        {"one coded image", heif(1, {{1, "hvc1"}}, {}), true},
        {"a grid of two tiles, one used twice",
         heif(3, {{1, "hvc1"}, {2, "hvc1"}, {3, "grid"}}, {{"dimg", 3, {1, 2, 1}}}), true},
        {"an alpha image made of tiles",
         heif(1, {{1, "hvc1"}, {2, "grid"}, {3, "hvc1"}}, {{"auxl", 2, {1}}, {"dimg", 2, {3}}}),
         true},
        {"a broken item that nothing the primary needs refers to",
         heif(1, {{1, "hvc1"}, {2, "iden"}}, {{"dimg", 2, {9}}}), true},
        {"the primary missing", heif(4, {{1, "hvc1"}}, {}), false},
        {"a grid tile missing", heif(3, {{1, "hvc1"}, {3, "grid"}}, {{"dimg", 3, {1, 2}}}), false},
        {"an identity of an item with no entry", heif(2, {{2, "iden"}}, {{"dimg", 2, {1}}}), false},
        {"an identity of metadata", heif(2, {{1, "Exif"}, {2, "iden"}}, {{"dimg", 2, {1}}}), false},
        {"an identity of itself", heif(2, {{2, "iden"}}, {{"dimg", 2, {2}}}), false},
        {"two grids made of each other",
         heif(2, {{2, "grid"}, {3, "grid"}}, {{"dimg", 2, {3}}, {"dimg", 3, {2}}}), false},
        {"an alpha grid with a tile missing",
         heif(1, {{1, "hvc1"}, {2, "grid"}}, {{"auxl", 2, {1}}, {"dimg", 2, {5}}}), false},
        {"derived further than any real file", heif(12, chain, chainRefs), false},
        {"two entries with one ID", heif(1, {{1, "hvc1"}, {1, "grid"}}, {}), false},
        {"a grid of a thousand million pixels",
         heif(2, {{1, "hvc1"}, {2, "grid", 40000, 30000}}, {{"dimg", 2, {1}}}), false},
        {"an overlay of a thousand million pixels",
         heif(2, {{1, "hvc1"}, {2, "iovl", 40000, 30000}}, {{"dimg", 2, {1}}}), false},
        {"a grid as wide and tall as 32 bits go",
         heif(2, {{1, "hvc1"}, {2, "grid", 0xffffffff, 0xffffffff}}, {{"dimg", 2, {1}}}), false},
        {"an overlay of a camera's size",
         heif(2, {{1, "hvc1"}, {2, "iovl", 8000, 6000}}, {{"dimg", 2, {1}}}), true},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(heifItemsSound(test.file.data(), test.file.size(), maxPixels), test.sound)
            << test.name;
    }
}

TEST(HeifItemsTest, RefusesFilesThatLibheifMightReadOtherwise) {
    const Bytes sound = heif(3, {{1, "hvc1"}, {3, "grid"}}, {{"dimg", 3, {1}}});
    ASSERT_TRUE(heifItemsSound(sound.data(), sound.size(), maxPixels));

    Bytes twoMetas = sound;
    // Bytes 20 up to the last 11 are exactly the meta box. Appending them after mdat gives the
    // file a second meta box.
    const Bytes meta(sound.begin() + 20, sound.end() - 11);  // past 'ftyp', before 'mdat'
    twoMetas.insert(twoMetas.end(), meta.begin(), meta.end());

    // The reference list says it holds two items where its box has room for one.
    Bytes longList = sound;
    // The "dimg" box header followed by source ID 3 and a count of 1. Byte 7 of the match is the
    // count's low byte.
    const Bytes dimg{'d', 'i', 'm', 'g', 0, 3, 0, 1};
    auto at = std::search(longList.begin(), longList.end(), dimg.begin(), dimg.end());
    ASSERT_NE(at, longList.end());
    // The count now claims two targets, but the box's size still has room for only one.
    at[7] = 2;

    // 40 bytes holds the 20-byte ftyp and stops partway into meta.
    const Bytes cutShort(sound.begin(), sound.begin() + 40);
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"two meta boxes", twoMetas},
        {"a reference list past its box", longList},
        {"cut short inside the meta box", cutShort},
        {"empty", {}}};
    for (const auto& [name, file] : cases) {
        EXPECT_FALSE(heifItemsSound(file.data(), file.size(), maxPixels)) << name;
    }
}

}  // namespace
}  // namespace quillhaven
