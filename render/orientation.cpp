/*
 * Turns decoded images upright and reads the orientation tag from an EXIF block. exifOrientation
 * walks the first TIFF directory with a bounds-checked reader and maps EXIF values 1 to 8 to Qt
 * transformations, which oriented then applies while keeping the colour space.
 */
#include "render/orientation.h"

#include <QColorSpace>
#include <QTransform>

#include <cstdint>

namespace quillhaven {

QImage oriented(QImage image, QImageIOHandler::Transformations orientation) {
    if (orientation == QImageIOHandler::TransformationNone) {
        return image;
    }
    // Kept aside and set again on the result, so the turned image carries the same colour space
    // whatever the transformations hand back.
    const QColorSpace colorSpace = image.colorSpace();
    // Rotate270 is Mirror, Flip and Rotate90 together; one rotation does the work of a double flip
    // and a quarter turn.
    if (orientation == QImageIOHandler::TransformationRotate270) {
        image = image.transformed(QTransform().rotate(270));
    } else {
        const bool horizontally = orientation & QImageIOHandler::TransformationMirror;
        const bool vertically = orientation & QImageIOHandler::TransformationFlip;
#if QT_VERSION >= QT_VERSION_CHECK(6, 9, 0)
        Qt::Orientations axes;
        axes.setFlag(Qt::Horizontal, horizontally);
        axes.setFlag(Qt::Vertical, vertically);
        image = std::move(image).flipped(axes);
#else
        image = std::move(image).mirrored(horizontally, vertically);
#endif
        // The flags mean flip first, then turn: FlipAndRotate90 (EXIF 5) flips vertically above,
        // then rotates here.
        if (orientation & QImageIOHandler::TransformationRotate90) {
            image = image.transformed(QTransform().rotate(90));
        }
    }
    image.setColorSpace(colorSpace);
    return image;
}

QImageIOHandler::Transformations exifOrientation(const QByteArray& exif) {
    const QByteArray tiff = exif.startsWith(QByteArrayLiteral("Exif\0\0")) ? exif.mid(6) : exif;
    const bool little = tiff.startsWith("II");
    if (tiff.size() < 8 || (!little && !tiff.startsWith("MM"))) {
        return QImageIOHandler::TransformationNone;
    }
    const auto byteAt = [&tiff](qsizetype at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(tiff[at]));
    };
    // Reads an unsigned integer of `bytes` bytes in the header's byte order, or -1 past either
    // end; in little-endian data the bytes 12 01 give 0x0112.
    const auto read = [&](qsizetype at, int bytes) -> std::int64_t {
        if (at < 0 || at + bytes > tiff.size()) {
            return -1;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint32_t part = byteAt(at + (little ? bytes - 1 - i : i));
            value = (value << 8) | part;
        }
        return value;
    };
    // The first directory's offset sits at byte 4; if it cannot be read, -1 makes the entry count
    // -1 too and the loop never runs.
    const std::int64_t directory = read(4, 4);
    const std::int64_t entries = read(directory, 2);
    for (std::int64_t i = 0; i < entries; ++i) {
        // Each entry is 12 bytes after the 2-byte count: tag, type, count, then a 4-byte value
        // field.
        const qsizetype entry = directory + 2 + i * 12;
        const std::int64_t tag = read(entry, 2);
        if (tag < 0) {
            break;
        }
        // Orientation: one SHORT, 1 to 8 in EXIF's numbering.
        if (tag == 0x0112 && read(entry + 2, 2) == 3) {
            static constexpr QImageIOHandler::Transformation byValue[] = {
                QImageIOHandler::TransformationNone,
                QImageIOHandler::TransformationMirror,
                QImageIOHandler::TransformationRotate180,
                QImageIOHandler::TransformationFlip,
                QImageIOHandler::TransformationFlipAndRotate90,
                QImageIOHandler::TransformationRotate90,
                QImageIOHandler::TransformationMirrorAndRotate90,
                QImageIOHandler::TransformationRotate270};
            // A SHORT lies at the start of the value field in either byte order; value 6 gives
            // byValue[5], Rotate90.
            const std::int64_t value = read(entry + 8, 2);
            return value >= 1 && value <= 8 ? byValue[value - 1]
                                            : QImageIOHandler::TransformationNone;
        }
    }
    return QImageIOHandler::TransformationNone;
}

}  // namespace quillhaven
