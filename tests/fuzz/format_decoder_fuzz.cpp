// Fuzz target: arbitrary bytes through one format's own decoder (chosen when the target is
// built; when seeds are replayed, by each file's first bytes), as the renderer drives it:
// the header, then a reduced decode, once into a picture and once with its rows handed on.
// A decode either fails or gives exactly the size asked for, and never more rows.

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/format_decoders.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

namespace {

constexpr std::int64_t maxPixels = std::int64_t{1} << 22;

// Takes rows of the size a decoder announces, and counts them.
class CountedRows : public quillhaven::PictureRows {
public:
    bool begin(QSize size, const QColorSpace&) override {
        size_ = size;
        row_.assign(static_cast<std::size_t>(size.width()) * 4, 0);
        return true;
    }
    std::uint8_t* nextRow() override { return row_.data(); }
    void rowDone() override {
        if (++count_ > size_.height()) {
            quillhaven::fuzz::fail("more rows than the picture has");
        }
    }
    QSize size() const { return size_; }
    int count() const { return count_; }

private:
    QSize size_;
    std::vector<std::uint8_t> row_;
    int count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillhaven;
#ifdef QUILLHAVEN_FUZZ_FORMAT
    const FormatDecoder& decoder = QUILLHAVEN_FUZZ_FORMAT;
#else
    const FormatDecoder* chosen = formatDecoderFor(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(std::min<std::size_t>(size, 32))));
    if (chosen == nullptr) {
        fuzz::fail("a seed in no format with a decoder of its own");
    }
    const FormatDecoder& decoder = *chosen;
#endif
    const CompressedPicture picture(data, data + size);
    const std::optional<PictureHeader> header = decoder.readHeader(picture);
    if (!header) {
        return 0;
    }
    if (header->size.isEmpty()) {
        fuzz::fail("a header without a size was accepted");
    }
    // Small pictures whole, larger ones reduced, as a canvas would ask. A few hundred bytes
    // of AV1 or HEVC can name a picture of many megapixels, which is no fault but takes the
    // instrumented build seconds to reduce; the decoders' parsing is what is fuzzed here.
    const QSize asked(std::min(header->size.width(), 24), std::min(header->size.height(), 16));
    const ReducedDecode decoded = decoder.decode(picture, asked, maxPixels, nullptr);
    if (decoded.outcome == ReducedDecode::Outcome::decoded && decoded.image.size() != asked) {
        fuzz::fail("the decoded picture does not have the size asked for");
    }
    CountedRows rows;
    const ReducedDecode streamed = decoder.decode(picture, asked, maxPixels, &rows);
    if (streamed.outcome == ReducedDecode::Outcome::decoded && streamed.streamed &&
        (rows.size() != asked || rows.count() != asked.height())) {
        fuzz::fail("the rows handed on are not the picture asked for");
    }
    return 0;
}
