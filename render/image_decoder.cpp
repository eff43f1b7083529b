#include "render/image_decoder.h"

#include <QFile>
#include <QColorSpace>
#include <QImageReader>
#include <QTransform>
#include <QMimeDatabase>
#include <QMimeType>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/regular_file.h"
#include "render/canvas_geometry.h"
#include "render/format_decoders.h"
#include "render/orientation.h"
#include "render/pixel_formats.h"
#include "render/reducing_decoder.h"
#include "render/svg_drawing.h"

namespace quillhaven {

namespace {

// Qt refuses images above 128 MB by default, which excludes an ordinary 6016 x 6016 photo.
// The limit is raised to the memory budget, and the header checks below keep forged sizes
// out before any read.
constexpr int allocationLimitMegabytes =
    static_cast<int>(ImageDecoder::memoryBudgetBytes / (1024 * 1024));

void raiseAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QImageReader::allocationLimit() < allocationLimitMegabytes) {
            QImageReader::setAllocationLimit(allocationLimitMegabytes);
        }
    });
}

void configure(QImageReader& reader) {
    raiseAllocationLimit();
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
}

// The smallest size, with the picture's aspect ratio, that still covers `cover`. Handed to
// the JPEG reader, it makes libjpeg decode at the nearest scale of M/8 at or above it
// (DCT-domain scaling, cheaper and sharper than decoding everything and averaging) and then
// average down to this size, so a large photo never exists in memory at full resolution.
QSize reducedJpegSize(const QSize& full, const QSize& cover) {
    const double scale = std::max(static_cast<double>(cover.width()) / full.width(),
                                  static_cast<double>(cover.height()) / full.height());
    if (scale >= 1) {
        return full;
    }
    // The small tolerance keeps the covering axis from rounding one pixel up.
    const auto reduce = [scale](int side, int minimum) {
        const double scaled = std::ceil(side * scale - 1e-6);
        return std::max(minimum, static_cast<int>(scaled));
    };
    return QSize(std::min(full.width(), reduce(full.width(), cover.width())),
                 std::min(full.height(), reduce(full.height(), cover.height())));
}

// The picture as a QFile on a descriptor from openRegularFile.
std::unique_ptr<QFile> openRegularPicture(const QString& path) {
    const int fd = openRegularFile(path);
    if (fd < 0) {
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

// Bytes per pixel of the decoded image; unknown formats count as the widest (16-bit RGBA).
std::int64_t bytesPerPixel(QImage::Format format) {
    if (format == QImage::Format_Invalid) {
        return 8;
    }
    return std::max(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

// The pixel memory that decoding a picture of `size` (after any reduction) takes.
std::int64_t decodedBytes(const QSize& size, QImage::Format format) {
    const std::int64_t pixels = std::int64_t{size.width()} * size.height();
    return pixels * (bytesPerPixel(format) + (isDirectlyScalable(format) ? 0 : 4));
}

// The size a decoder allocates. Qt's GIF decoder paints every frame on a canvas of the
// file's logical screen size, which its size option does not report; a tiny GIF with a
// large screen must count at that size.
QSize allocatedSize(QImageReader& reader, QFile& file, const QSize& reported) {
    if (reader.format() != "gif") {
        return reported;
    }
    const qint64 position = file.pos();
    QByteArray header;
    if (file.seek(0)) {
        header = file.read(10);
    }
    file.seek(position);
    if (header.size() < 10) {
        return reported;
    }
    const auto at = [&header](int index) {
        return static_cast<int>(static_cast<unsigned char>(header[index]));
    };
    const QSize screen(at(6) | (at(7) << 8), at(8) | (at(9) << 8));
    // A size the handler could not tell is taken from the header alone.
    return reported.isValid() ? reported.expandedTo(screen) : screen;
}

using Kind = PictureProblem::Kind;

ImageDecoder::Decoded refused(Kind kind, std::string format) {
    return {std::nullopt, ImageDecoder::Refusal::notAStillPicture, {kind, std::move(format)}};
}

ImageDecoder::Decoded overBudget(std::string format) {
    return {std::nullopt, ImageDecoder::Refusal::overBudget, {Kind::tooLarge, std::move(format)}};
}

// Why a file no Qt reader takes cannot be read: a picture format nothing here reads, a
// picture in a readable format that is damaged, or no picture at all.
PictureProblem unreadableByQt(const QString& path, const QByteArray& head) {
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(path, head);
    if (!type.name().startsWith(QLatin1String("image/"))) {
        return {Kind::notAPicture, {}};
    }
    const std::string format = pictureFormatName(type.preferredSuffix().toStdString());
    const QList<QByteArray> readerTypes = QImageReader::supportedMimeTypes();
    const QStringList aliases = type.aliases();
    const bool readable =
        readerTypes.contains(type.name().toLatin1()) ||
        std::any_of(aliases.cbegin(), aliases.cend(), [&readerTypes](const QString& alias) {
            return readerTypes.contains(alias.toLatin1());
        });
    return {readable ? Kind::damaged : Kind::noDecoder, format};
}

// A picture in a format with a decoder of our own, read whole once; none when it cannot be
// opened or is past the size held in memory.
std::optional<CompressedPicture> readOwnFormat(const QString& path) {
    try {
        const RegularStream stream = openRegularStream(path);
        return stream ? readWholeFile(stream.get(), maxCompressedBytes) : std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// A format with a decoder of our own. Unless the decoder reduces while it decodes, the
// whole picture exists in memory before it is reduced and counts in full.
ImageDecoder::Decoded decodeOwnFormat(const FormatDecoder& decoder, const QString& path,
                                      qint64 fileSize, std::optional<QSize> coverSize,
                                      std::int64_t reservedBytes, PictureRows* rows) {
    const std::string format = decoder.name;
    if (fileSize > maxCompressedBytes) {
        return refused(Kind::tooLarge, format);
    }
    const std::optional<CompressedPicture> data = readOwnFormat(path);
    if (!data) {
        return refused(Kind::unopenable, format);
    }
    const std::optional<PictureHeader> header = decoder.readHeader(*data);
    if (!header) {
        return refused(Kind::damaged, format);
    }
    if (header->animated) {
        return refused(Kind::animated, format);
    }
    const QSize size = header->size;
    const std::int64_t full = decodedBytes(size, QImage::Format_RGB32);
    if (std::int64_t{size.width()} * size.height() > ImageDecoder::maxSourcePixels ||
        full > ImageDecoder::memoryBudgetBytes ||
        (full > ImageDecoder::bombThresholdBytes && full > fileSize * ImageDecoder::bombRatio)) {
        return refused(Kind::tooLarge, format);
    }
    const QSize reduced = coverSize ? reducedJpegSize(size, *coverSize) : size;
    const std::int64_t whole = decoder.decodesReduced ? 0 : full;
    if (whole + decodedBytes(reduced, QImage::Format_RGB32) + reservedBytes >
        ImageDecoder::memoryBudgetBytes) {
        return overBudget(format);
    }
    ReducedDecode decoded;
    try {
        decoded = decoder.decode(*data, reduced, ImageDecoder::maxSourcePixels,
                                 coverSize ? rows : nullptr);
    } catch (const std::bad_alloc&) {
        return refused(Kind::tooLarge, format);
    }
    if (decoded.outcome == ReducedDecode::Outcome::noDecoder) {
        return refused(Kind::noDecoder, format);
    }
    if (decoded.outcome != ReducedDecode::Outcome::decoded) {
        return refused(Kind::damaged, format);
    }
    if (decoded.streamed) {
        return {std::nullopt, ImageDecoder::Refusal::notAStillPicture, {}, true};
    }
    return {std::move(decoded.image), ImageDecoder::Refusal::notAStillPicture, {}};
}

// A drawing's cost lies in its text and in what it names, not in a size it states: it is
// bounded before it is drawn, and drawn at the size it is shown at.
ImageDecoder::Decoded decodeDrawing(QFile& file, std::optional<QSize> coverSize,
                                    std::int64_t reservedBytes) {
    const std::string format = "SVG";
    const DrawingBounds bounds{ImageDecoder::maxDrawingBytes, ImageDecoder::maxSourcePixels,
                               ImageDecoder::bombThresholdBytes, ImageDecoder::bombRatio};
    if (!file.seek(0)) {
        return refused(Kind::unopenable, format);
    }
    const Result<QByteArray, Kind> text = boundedDrawing(file, bounds);
    if (!text.succeeded()) {
        return refused(text.error(), format);
    }
    if (coverSize && decodedBytes(*coverSize, QImage::Format_ARGB32_Premultiplied) +
                             reservedBytes > ImageDecoder::memoryBudgetBytes) {
        return overBudget(format);
    }
    Result<QImage, Kind> drawn = drawBoundedDrawing(text.value(), coverSize, bounds);
    if (!drawn.succeeded()) {
        return refused(drawn.error(), format);
    }
    if (decodedBytes(drawn.value().size(), drawn.value().format()) + reservedBytes >
        ImageDecoder::memoryBudgetBytes) {
        return overBudget(format);
    }
    return {std::move(drawn.value()), ImageDecoder::Refusal::notAStillPicture, {}};
}

}  // namespace

ImageDecoder::Survey ImageDecoder::survey(const QString& path) {
    const std::unique_ptr<QFile> file = openRegularPicture(path);
    if (!file) {
        return {std::nullopt, {Kind::unopenable, {}}};
    }
    const QByteArray head = file->peek(512);
    if (const FormatDecoder* own = formatDecoderFor(head)) {
        if (file->size() > maxCompressedBytes) {
            return {std::nullopt, {Kind::tooLarge, own->name}};
        }
        const std::optional<CompressedPicture> data = readOwnFormat(path);
        const std::optional<PictureHeader> header = data ? own->readHeader(*data) : std::nullopt;
        if (!header) {
            return {std::nullopt, {data ? Kind::damaged : Kind::unopenable, own->name}};
        }
        return {header->animated ? 2 : 1, {}};
    }
    QImageReader reader(file.get());
    configure(reader);
    if (!reader.canRead()) {
        // A file that is no picture at all (an XML slideshow, say) holds no image; a picture
        // that cannot be read (cut short, damaged, not what its name says) is unreadable.
        const PictureProblem problem = unreadableByQt(path, head);
        if (problem.kind == Kind::notAPicture) {
            return {0, problem};
        }
        return {std::nullopt, problem};
    }
    const int count = reader.imageCount();
    if (count < 0) {
        return {std::nullopt, {Kind::damaged, pictureFormatName(reader.format().toStdString())}};
    }
    return {count, {}};
}

std::optional<QImage> ImageDecoder::decodeStill(const QString& path,
                                                std::optional<QSize> coverSize) {
    return decodeWithin(path, coverSize, 0).image;
}

ImageDecoder::Decoded ImageDecoder::decodeWithin(const QString& path,
                                                 std::optional<QSize> coverSize,
                                                 std::int64_t reservedBytes,
                                                 PictureRows* rows) {
    const std::unique_ptr<QFile> file = openRegularPicture(path);
    if (!file) {
        return refused(Kind::unopenable, {});
    }
    const QByteArray head = file->peek(512);
    if (const FormatDecoder* own = formatDecoderFor(head)) {
        return decodeOwnFormat(*own, path, file->size(), coverSize, reservedBytes, rows);
    }
    QImageReader reader(file.get());
    configure(reader);
    if (!reader.canRead()) {
        const PictureProblem problem = unreadableByQt(path, head);
        return refused(problem.kind, problem.format);
    }
    const std::string formatName = pictureFormatName(reader.format().toStdString());
    // A handler that cannot count reports its readability as 0 or 1; animated GIF and WebP
    // and multi-page TIFF report their frame or page count.
    if (const int count = reader.imageCount(); count != 1) {
        return refused(count > 1 ? Kind::animated : Kind::damaged, formatName);
    }
    if (reader.format().startsWith("svg")) {
        return decodeDrawing(*file, coverSize, reservedBytes);
    }
    // Decoded as stored and turned afterwards, before the cover crop: the reduced picture is
    // small, so turning it costs little, and a quarter turn swaps the sides to cover.
    const QImageIOHandler::Transformations orientation = reader.transformation();
    if (coverSize && (orientation & QImageIOHandler::TransformationRotate90)) {
        coverSize = coverSize->transposed();
    }
    const QSize size = allocatedSize(reader, *file, reader.size());
    QSize decodedSize = size;
    if (size.isValid()) {
        const QByteArray format = reader.format();
        const std::int64_t pixels = std::int64_t{decodedSize.width()} * decodedSize.height();
        if (size.isEmpty() || pixels > maxSourcePixels) {
            return refused(size.isEmpty() ? Kind::damaged : Kind::tooLarge, formatName);
        }
        // Bombs are judged by the full picture: even a reduced decode inflates all of it.
        const std::int64_t full = decodedBytes(decodedSize, reader.imageFormat());
        if (full > bombThresholdBytes && full > file->size() * bombRatio) {
            return refused(Kind::tooLarge, formatName);
        }
        // Large PNGs and JPEGs are reduced row by row while they are read, so only the
        // reduced picture counts against the budget; the variants those decoders leave
        // alone go on below.
        if (coverSize && (format == "png" || format == "jpeg" || format == "tiff")) {
            const QSize reduced = reducedJpegSize(size, *coverSize);
            if (decodedBytes(reduced, QImage::Format_RGB32) + reservedBytes > memoryBudgetBytes) {
                return overBudget(formatName);
            }
            ReducedDecode decoded =
                format == "png"    ? decodeReducedPng(path, reduced, maxSourcePixels)
                : format == "jpeg" ? decodeReducedJpeg(path, reduced, maxSourcePixels)
                                   : decodeReducedTiff(path, reduced, maxSourcePixels);
            if (decoded.outcome == ReducedDecode::Outcome::decoded) {
                return {oriented(std::move(decoded.image), orientation),
                        Refusal::notAStillPicture, {}};
            }
            if (decoded.outcome == ReducedDecode::Outcome::unreadable) {
                return refused(Kind::damaged, formatName);
            }
        }
        if (coverSize && format == "jpeg" &&
            reader.supportsOption(QImageIOHandler::ScaledSize)) {
            const QSize reduced = reducedJpegSize(size, *coverSize);
            if (reduced != size) {
                reader.setScaledSize(reduced);
                decodedSize = reduced;
            }
        }
        const std::int64_t picture = decodedBytes(decodedSize, reader.imageFormat());
        if (picture > memoryBudgetBytes ||
            (picture > bombThresholdBytes && picture > file->size() * bombRatio)) {
            return refused(Kind::tooLarge, formatName);
        }
        if (picture + reservedBytes > memoryBudgetBytes) {
            return overBudget(formatName);
        }
    } else if (reservedBytes > memoryBudgetBytes) {
        return overBudget(formatName);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return refused(Kind::damaged, formatName);
    }
    // A handler that could not tell its size beforehand is held to the same bounds now.
    const std::int64_t picture = decodedBytes(image.size(), image.format());
    if (picture > memoryBudgetBytes) {
        return refused(Kind::tooLarge, formatName);
    }
    if (picture + reservedBytes > memoryBudgetBytes) {
        return overBudget(formatName);
    }
    return {oriented(std::move(image), orientation), Refusal::notAStillPicture, {}};
}

}  // namespace quillhaven
