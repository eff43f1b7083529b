// Fuzz target: arbitrary bytes through one format's own decoder (chosen when the target is
// built; when seeds are replayed, by each file's first bytes), as the renderer drives it: the header, then a reduced decode. A decode either
// fails or gives exactly the size asked for.

#include <QImage>

#include <algorithm>
#include <cstdint>

#include "render/format_decoders.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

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
    // Small pictures whole, larger ones reduced, as a canvas would ask.
    const QSize asked(std::min(header->size.width(), 24), std::min(header->size.height(), 16));
    const ReducedDecode decoded = decoder.decode(picture, asked, std::int64_t{1} << 24);
    if (decoded.outcome == ReducedDecode::Outcome::decoded && decoded.image.size() != asked) {
        fuzz::fail("the decoded picture does not have the size asked for");
    }
    return 0;
}
