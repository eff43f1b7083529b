/*
 * Holds the steps the reducing decoders share. decodeRegularFile turns a file that cannot be
 * opened, or an allocation failure anywhere in decoding, into an unreadable outcome.
 * reducedPicture tags the finished image with the colour space colourSpaceOf derives.
 */
#include "render/reducing_decoder.h"

#include <QColorSpace>
#include <new>

#include "core/regular_file.h"

namespace quillhaven {

ReducedDecode decodeRegularFile(const QString& path,
                                const std::function<ReducedDecode(std::FILE*)>& decode) {
    try {
        const RegularStream file = openRegularStream(path);
        // Any file openRegularStream refuses gives unreadable with a null image.
        if (!file) {
            return {ReducedDecode::Outcome::unreadable, {}};
        }
        return decode(file.get());
    } catch (const std::bad_alloc&) {
        return {ReducedDecode::Outcome::unreadable, {}};
    }
}

QColorSpace colourSpaceOf(const std::string& iccProfile, bool srgb) {
    // An embedded profile wins over the sRGB flag. With neither, the space is default-constructed
    // and so invalid.
    if (!iccProfile.empty()) {
        return QColorSpace::fromIccProfile(QByteArray::fromStdString(iccProfile));
    }
    return srgb ? QColorSpace(QColorSpace::SRgb) : QColorSpace();
}

ReducedDecode reducedPicture(QImage image, const std::string& iccProfile, bool srgb) {
    // Untagged pictures keep whatever colour space the image already carries instead of being
    // given an invalid one.
    if (!iccProfile.empty() || srgb) {
        image.setColorSpace(colourSpaceOf(iccProfile, srgb));
    }
    return {ReducedDecode::Outcome::decoded, std::move(image)};
}

}  // namespace quillhaven
