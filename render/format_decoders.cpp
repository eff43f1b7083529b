#include "render/format_decoders.h"

#include <sys/stat.h>

namespace quillhaven {

namespace {

bool startsWith(const QByteArray& head, const char* magic, qsizetype length, qsizetype at = 0) {
    return head.size() >= at + length && head.mid(at, length) == QByteArray(magic, length);
}

}  // namespace

const FormatDecoder* formatDecoderFor(const QByteArray& head) {
    // A bare JPEG XL codestream, or the ISO-BMFF container that wraps one.
    if (startsWith(head, "\xff\x0a", 2) ||
        startsWith(head, "\x00\x00\x00\x0cJXL \x0d\x0a\x87\x0a", 12)) {
        return &jpegXlDecoder;
    }
    if (startsWith(head, "RIFF", 4) && startsWith(head, "WEBP", 4, 8)) {
        return &webpDecoder;
    }
    return nullptr;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(std::FILE* file, std::int64_t maxBytes) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0 || status.st_size < 0 ||
        status.st_size > maxBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(status.st_size));
    std::rewind(file);
    if (!data.empty() && std::fread(data.data(), 1, data.size(), file) != data.size()) {
        return std::nullopt;
    }
    return data;
}

}  // namespace quillhaven
