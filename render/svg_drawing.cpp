/*
 * Turns a drawing file into SVG text that Qt's renderer may be given, then draws it at a bounded
 * size. boundedDrawing reads at most one byte past the text limit and inflates gzip input against
 * the same limit. It then hands the text to withoutOutsideReferences, which rewrites the XML token
 * by token. Every embedded data: picture in the document is checked against one shared
 * EmbeddedBudget. drawBoundedDrawing takes that returned text, works out its drawn size and checks
 * the pixels before the renderer reads anything.
 */
#include "render/svg_drawing.h"

#include <QBuffer>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "render/canvas_geometry.h"

namespace quillhaven {

namespace {

using Kind = PictureProblem::Kind;
using Text = Result<QByteArray, Kind>;

// These are the two bytes every gzip stream starts with; anything else is taken as plain SVG text.
bool isGzip(const QByteArray& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// Inflates no further than one byte past `limit`, so a bomb costs at most that much.
Text inflateWithin(const QByteArray& compressed, std::int64_t limit) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer rather than a raw
    // zlib stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return Text::failure(Kind::damaged);
    }
    QByteArray text;
    char buffer[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // Each pass appends whatever the 64 KiB buffer received, and the limit is tested once per
        // pass.
        text.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        if (text.size() > limit) {
            inflateEnd(&stream);
            return Text::failure(Kind::tooLarge);
        }
        // When all input is used and no progress is possible, the stream ended before its end
        // marker, and the status check below reports it as damaged. Once Z_STREAM_END arrives the
        // loop stops, so bytes after the first gzip member are never inflated.
        if (status == Z_BUF_ERROR && stream.avail_in == 0) {
            break;  // cut short
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return Text::failure(Kind::damaged);
    }
    return text;
}

// The pixels of embedded pictures so far, against the drawing's one budget.
class EmbeddedBudget {
public:
    explicit EmbeddedBudget(const DrawingBounds& bounds) : bounds_(bounds) {}

    // Whether a `data:` URI holds a raster picture within the budgets. A drawing inside a
    // drawing is not taken: it could name files of its own.
    std::optional<Kind> refusalOf(const QString& uri) {
        // The media type and encoding come before the first comma and the payload after it.
        const qsizetype comma = uri.indexOf(QLatin1Char(','));
        if (comma < 0) {
            return Kind::damaged;
        }
        const QString header = uri.left(comma);
        const QByteArray payload = uri.mid(comma + 1).toLatin1();
        const QByteArray bytes = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                                     ? QByteArray::fromBase64(payload)
                                     : QByteArray::fromPercentEncoding(payload);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead()) {
            return Kind::damaged;
        }
        // A nested drawing, compressed or not, is refused as not a picture rather than as damaged,
        // so only its element is dropped.
        if (reader.format().startsWith("svg")) {
            return Kind::notAPicture;
        }
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty()) {
            return Kind::damaged;
        }
        const std::int64_t pixels = std::int64_t{size.width()} * size.height();
        const std::int64_t decoded = pixels * 4;
        // Pixels are added before the check, so the total covers every picture seen so far,
        // including refused ones. Example: with a ratio of 100, a 4000×4000 picture (64,000,000
        // decoded bytes) from a 10,000-byte payload exceeds 1,000,000, and is refused if the
        // threshold is below 64,000,000.
        pixels_ += pixels;
        if (pixels_ > bounds_.maxPixels ||
            (decoded > bounds_.bombThresholdBytes &&
             decoded > std::int64_t{bytes.size()} * bounds_.bombRatio)) {
            return Kind::tooLarge;
        }
        return std::nullopt;
    }

private:
    const DrawingBounds& bounds_;
    std::int64_t pixels_ = 0;
};

bool isReference(const QXmlStreamAttribute& attribute) {
    // name() is the local name, so a plain href and a prefixed xlink:href both match.
    return attribute.name() == QLatin1String("href");
}

bool isInside(const QStringView value) {
    return value.trimmed().startsWith(QLatin1Char('#'));
}

bool isEmbedded(const QStringView value) {
    return value.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// Copies the document, leaving out elements that show another file, references to
// anything outside it, and the document type (its entities arrive already expanded).
Text withoutOutsideReferences(const QByteArray& source, const DrawingBounds& bounds) {
    QXmlStreamReader reader(source);
    QByteArray text;
    QXmlStreamWriter writer(&text);
    EmbeddedBudget budget(bounds);
    // It is set to 1 at a left-out start tag and moves up and down with nested tags. It reaches 0
    // on the matching end tag, which is never written, so the writer's tags stay balanced.
    int skipping = 0;  // depth inside a left-out element
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (skipping > 0) {
            skipping += token == QXmlStreamReader::StartElement ? 1
                        : token == QXmlStreamReader::EndElement ? -1
                                                                : 0;
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            QXmlStreamAttributes kept;
            bool showsOutside = false;
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (!isReference(attribute) || isInside(attribute.value())) {
                    kept.append(attribute);
                    continue;
                }
                if (isEmbedded(attribute.value())) {
                    if (const std::optional<Kind> refusal =
                            budget.refusalOf(attribute.value().toString().trimmed())) {
                        // A picture over the budget refuses the whole drawing. A damaged picture
                        // or a nested drawing only drops the element that names it.
                        if (*refusal == Kind::tooLarge) {
                            return Text::failure(Kind::tooLarge);
                        }
                        showsOutside = true;
                        continue;
                    }
                    kept.append(attribute);
                    continue;
                }
                showsOutside = true;
            }
            // A link element keeps its children when its outside target is dropped; any other
            // element is left out with everything inside it.
            if (showsOutside && reader.name() != QLatin1String("a")) {
                skipping = 1;
                continue;
            }
            // Names are written as spelled: the renderer looks attributes up by their
            // prefixed names ("xlink:href").
            writer.writeStartElement(reader.qualifiedName().toString());
            // The writer is given qualified names without namespaces, so each declaration is
            // copied as a plain xmlns attribute to keep its prefix bound.
            for (const QXmlStreamNamespaceDeclaration& declaration :
                 reader.namespaceDeclarations()) {
                const QString prefix = declaration.prefix().toString();
                writer.writeAttribute(prefix.isEmpty() ? QStringLiteral("xmlns")
                                                       : QStringLiteral("xmlns:") + prefix,
                                      declaration.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute& attribute : kept) {
                writer.writeAttribute(attribute.qualifiedName().toString(),
                                      attribute.value().toString());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            writer.writeEndElement();
        } else if (token == QXmlStreamReader::Characters) {
            // A style sheet could pull in another file.
            QString characters = reader.text().toString();
            // The replacement applies to every text node, not only style elements, and to any
            // letter case.
            characters.replace(QLatin1String("@import"), QLatin1String("@ignored"),
                               Qt::CaseInsensitive);
            if (reader.isCDATA()) {
                writer.writeCDATA(characters);
            } else {
                writer.writeCharacters(characters);
            }
        }
        // Left out: comments, the document type, unresolved entities, and processing instructions
        // (an xml-stylesheet one names a file the renderer would read).
    }
    // A truncated or malformed document leaves the reader in error, and the partial copy is
    // discarded.
    if (reader.hasError()) {
        return Text::failure(Kind::damaged);
    }
    return text;
}

}  // namespace

Text boundedDrawing(QIODevice& file, const DrawingBounds& bounds) {
    // Asking for one byte more than the limit tells an over-long file apart without reading the
    // rest: with a 1,000-byte limit, 1,001 bytes read means too large.
    QByteArray bytes = file.read(bounds.maxTextBytes + 1);
    if (bytes.size() > bounds.maxTextBytes) {
        return Text::failure(Kind::tooLarge);
    }
    if (isGzip(bytes)) {
        Text inflated = inflateWithin(bytes, bounds.maxTextBytes);
        if (!inflated.succeeded()) {
            return inflated;
        }
        bytes = std::move(inflated.value());
    }
    return withoutOutsideReferences(bytes, bounds);
}

Result<QImage, Kind> drawBoundedDrawing(const QByteArray& text, std::optional<QSize> coverSize,
                                        const DrawingBounds& bounds) {
    using Drawn = Result<QImage, Kind>;
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return Drawn::failure(Kind::damaged);
    }
    QSize drawn = size;
    if (coverSize && !coverSize->isEmpty()) {
        const CoverRect placed = CoverRect::forImage(size.width(), size.height(),
                                                     coverSize->width(), coverSize->height());
        // Subtracting 1e-9 before rounding up keeps a size such as 1920.0000000002 at 1920 rather
        // than 1921; the max keeps a sliver at least one pixel wide.
        drawn = QSize(std::max(1, static_cast<int>(std::ceil(placed.width - 1e-9))),
                      std::max(1, static_cast<int>(std::ceil(placed.height - 1e-9))));
        reader.setScaledSize(drawn);
    }
    // The check comes before read, so the renderer never allocates a picture over the budget.
    if (std::int64_t{drawn.width()} * drawn.height() > bounds.maxPixels) {
        return Drawn::failure(Kind::tooLarge);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return Drawn::failure(Kind::damaged);
    }
    return image;
}

}  // namespace quillhaven
