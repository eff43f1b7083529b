#include "render/png_writer.h"

#include <QColorSpace>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "render/deflate_encoder.h"

// The encoder trades the last few percent of file size for speed. libpng's defaults (zlib
// level 6 and an adaptive search over five row filters) take seconds on a large canvas.
// Here every row gets the Sub filter, which turns the smooth gradients of photographs into
// small residues, and the deflate encoder of deflate_encoder.h codes them with run-length
// matching only (what zlib's Z_RLE strategy does, several times faster). The image is cut
// into horizontal strips that are filtered and deflated on several threads at once; each
// strip but the last ends on a byte-aligned sync point, so the strips join into one valid
// zlib stream (the way parallel gzip works), whose Adler-32 is combined from the strips'.
// libpng writes the header chunks and frames the precompressed data as IDAT chunks.

namespace quillhaven {

// One strip of rows and its compressed form, and the buffers for them, which the next
// batch's strip in the same place reuses. (Outside the unnamed namespace, since the
// writer's state holds a batch of them.)
struct PngStrip {
    QImage rows;
    std::vector<unsigned char> filtered;
    std::unique_ptr<unsigned char[]> data;
    std::size_t capacity = 0;
    std::size_t size = 0;
    uLong adler = 1;
    uLong rawLength = 0;
    bool ok = false;
};

namespace {

constexpr int kBytesPerPixel = 4;
constexpr std::size_t kStripBytes = std::size_t{1} << 20;
constexpr unsigned kMaxThreads = 8;


// PNG's Sub filter on one RGBA row: each byte minus the byte of the pixel to its left.
void filterSub(const unsigned char* row, std::size_t rowBytes, unsigned char* out) {
    out[0] = 1;  // filter type Sub
    std::copy_n(row, kBytesPerPixel, out + 1);
    for (std::size_t i = kBytesPerPixel; i < rowBytes; ++i) {
        out[1 + i] = static_cast<unsigned char>(row[i] - row[i - kBytesPerPixel]);
    }
}

// The same for an opaque Format_RGB32 row (bytes B, G, R, 255 in memory), reordered to
// R, G, B, A on the way, so that such a canvas needs no conversion pass of its own.
void filterSubRgb32(const unsigned char* row, std::size_t rowBytes, unsigned char* out) {
    out[0] = 1;
    unsigned char previous[3] = {0, 0, 0};
    unsigned char alpha = 255;
    for (std::size_t i = 0; i < rowBytes; i += kBytesPerPixel) {
        const unsigned char b = row[i];
        const unsigned char g = row[i + 1];
        const unsigned char r = row[i + 2];
        out[1 + i] = static_cast<unsigned char>(r - previous[0]);
        out[2 + i] = static_cast<unsigned char>(g - previous[1]);
        out[3 + i] = static_cast<unsigned char>(b - previous[2]);
        out[4 + i] = alpha;
        previous[0] = r;
        previous[1] = g;
        previous[2] = b;
        alpha = 0;
    }
}

// A row the same as the one above it: PNG's Up filter makes it all zeros, which deflates to
// next to nothing (a picture stretched to twice its height repeats every row).
void filterUpRepeated(std::size_t rowBytes, unsigned char* out) {
    out[0] = 2;  // filter type Up
    std::fill_n(out + 1, rowBytes, 0);
}

// Filters the strip's rows and deflates them into a raw deflate fragment. The last strip
// finishes the stream; the others end on a sync point so that the next fragment can
// follow directly.
void compressStrip(bool isLast, PngStrip& strip) {
    const QImage& rows = strip.rows;
    const auto rowBytes = static_cast<std::size_t>(rows.width()) * kBytesPerPixel;
    const auto count = static_cast<std::size_t>(rows.height());
    const std::size_t rawLength = count * (rowBytes + 1);
    strip.rawLength = static_cast<uLong>(rawLength);
    std::vector<unsigned char>& filtered = strip.filtered;
    filtered.resize(rawLength);
    for (int y = 0; y < rows.height(); ++y) {
        unsigned char* out = filtered.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
        if (y > 0 && std::memcmp(rows.constScanLine(y), rows.constScanLine(y - 1), rowBytes) == 0) {
            filterUpRepeated(rowBytes, out);
        } else if (rows.format() == QImage::Format_RGB32) {
            filterSubRgb32(rows.constScanLine(y), rowBytes, out);
        } else {
            filterSub(rows.constScanLine(y), rowBytes, out);
        }
    }
    // Rows handed over on their own are not needed once filtered.
    strip.rows = QImage();
    strip.adler = adler32_z(1, filtered.data(), rawLength);
    // The bound covers the worst case; pages never written to are never made resident.
    const std::size_t capacity = deflateFragmentBound(rawLength);
    if (strip.capacity < capacity) {
        strip.data.reset();
        strip.data = std::make_unique_for_overwrite<unsigned char[]>(capacity);
        strip.capacity = capacity;
    }
    strip.size = encodeDeflateFragment(filtered.data(), rawLength, isLast, strip.data.get(),
                                       capacity);
    strip.ok = strip.size > 0;
}

// Compresses the strips, on worker threads when there is more than one. Returns false if
// any strip failed.
bool compressStrips(PngStrip* strips, std::size_t count, bool lastIsFinal) {
    std::atomic<std::size_t> next{0};
    // A strip that runs out of memory just fails; nothing may escape a worker thread.
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                compressStrip(lastIsFinal && i + 1 == count, strips[i]);
            } catch (const std::bad_alloc&) {
                strips[i].ok = false;
            }
        }
    };
    std::vector<std::thread> workers;
    try {
        workers.reserve(count - 1);
        for (std::size_t i = 1; i < count; ++i) {
            workers.emplace_back(work);
        }
    } catch (const std::exception&) {
        // No more threads to be had: the ones started and this one share the strips.
    }
    work();
    for (auto& worker : workers) {
        worker.join();
    }
    return std::all_of(strips, strips + count, [](const PngStrip& s) { return s.ok; });
}

void writeToDevice(png_structp png, png_bytep data, std::size_t length) {
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    const auto wanted = static_cast<qint64>(length);
    if (device->write(reinterpret_cast<const char*>(data), wanted) != wanted) {
        png_error(png, "device write failed");
    }
}

void flushDevice(png_structp) {}

// libpng prints errors and warnings on stderr by default; failure is reported through the
// return value instead, so both are silenced. The error handler must not return, hence
// the jumps back into the functions below.
void onPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

const png_byte kIdat[5] = "IDAT";
const png_byte kIend[5] = "IEND";

// The libpng calls. A longjmp out of libpng skips destructors, so these frames hold nothing
// that has one across setjmp; everything comes in through pointers.
bool writeHeader(png_structp png, png_infop info, QIODevice* device, int width, int height,
                 const QByteArray* iccProfile) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, device, writeToDevice, flushDevice);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (iccProfile->isEmpty()) {
        png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    } else {
        // A profile libpng finds fault with is left out (a warning), never a failed write.
        png_set_benign_errors(png, 1);
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(iccProfile->constData()),
                     static_cast<png_uint_32>(iccProfile->size()));
    }
    png_write_info(png, info);
    return true;
}

// One IDAT chunk per strip (a chunk may split the zlib stream anywhere); the first carries
// the zlib header, the last the Adler-32 trailer.
bool writeIdat(png_structp png, const png_byte* prefix, std::size_t prefixLength,
               const png_byte* data, std::size_t length, const png_byte* suffix,
               std::size_t suffixLength) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_write_chunk_start(png, kIdat,
                          static_cast<png_uint_32>(prefixLength + length + suffixLength));
    if (prefixLength > 0) {
        png_write_chunk_data(png, prefix, prefixLength);
    }
    png_write_chunk_data(png, data, length);
    if (suffixLength > 0) {
        png_write_chunk_data(png, suffix, suffixLength);
    }
    png_write_chunk_end(png);
    return true;
}

bool writeEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_write_chunk(png, kIend, nullptr, 0);
    return true;
}

// The profile to embed: none for sRGB, or for an image without a colour space.
QByteArray embeddedProfile(const QColorSpace& space) {
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb)) {
        return {};
    }
    return space.iccProfile();
}

unsigned compressionThreads() {
    return std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxThreads);
}

}  // namespace

struct PngStripWriter::State {
    QIODevice& device;
    int width = 0;
    int height = 0;
    QByteArray profile;
    std::vector<int> tops;  // each strip's first row, and the height at the end
    std::vector<PngStrip> batch;  // one place for each strip compressed at once
    std::size_t filled = 0;
    int received = 0;
    bool headerWritten = false;
    bool ok = true;
    uLong adler = adler32(0, nullptr, 0);
    png_structp png = nullptr;
    png_infop info = nullptr;

    State(QIODevice& out, int w, int h, const QColorSpace& space)
        : device(out), width(w), height(h), profile(embeddedProfile(space)) {
        // Strips of about 1 MiB keep the per-strip cost (a fresh deflate window, a flush
        // marker) negligible, bound the buffers of the strips in hand and share the work
        // evenly between threads (the black band makes the top strip cheap); images smaller
        // than one strip are compressed on the calling thread alone.
        const unsigned threads = compressionThreads();
        const std::size_t rowBytes = static_cast<std::size_t>(std::max(w, 0)) * kBytesPerPixel + 1;
        const std::size_t totalBytes = rowBytes * static_cast<std::size_t>(std::max(h, 0));
        std::size_t count = std::max<std::size_t>(1, (totalBytes + kStripBytes - 1) / kStripBytes);
        if (count > 1) {
            // A multiple of the thread count, so the workers finish each batch together.
            count = (count + threads - 1) / threads * threads;
        }
        count = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(h, 1)));
        for (std::size_t i = 0; i <= count; ++i) {
            tops.push_back(static_cast<int>(static_cast<std::size_t>(std::max(h, 0)) * i / count));
        }
        batch.resize(std::min<std::size_t>(threads, count));
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
        info = png ? png_create_info_struct(png) : nullptr;
        ok = w > 0 && h > 0 && info != nullptr && device.isWritable();
    }
    ~State() { png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr); }

    int stripsReceived() const {
        return static_cast<int>(std::upper_bound(tops.begin(), tops.end(), received) -
                                tops.begin()) - 1;
    }

    // Compresses the strips waiting and writes them, the header first.
    void flush() {
        if (!ok || filled == 0) {
            return;
        }
        const bool final = received == height;
        ok = compressStrips(batch.data(), filled, final) &&
             (headerWritten || writeHeader(png, info, &device, width, height, &profile));
        // A 32 KiB window, deflate, "fastest" level hint; the check bits make the pair a
        // multiple of 31.
        static const png_byte zlibHeader[2] = {0x78, 0x01};
        for (std::size_t i = 0; ok && i < filled; ++i) {
            PngStrip& strip = batch[i];
            adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.rawLength));
            const bool last = final && i + 1 == filled;
            const png_byte trailer[4] = {
                static_cast<png_byte>(adler >> 24), static_cast<png_byte>(adler >> 16),
                static_cast<png_byte>(adler >> 8), static_cast<png_byte>(adler)};
            ok = writeIdat(png, headerWritten ? nullptr : zlibHeader, headerWritten ? 0 : 2,
                           strip.data.get(), strip.size, trailer, last ? 4 : 0);
            headerWritten = true;
        }
        filled = 0;
    }
};

PngStripWriter::PngStripWriter(QIODevice& device, int width, int height,
                               const QColorSpace& space)
    : state_(std::make_unique<State>(device, width, height, space)) {}

PngStripWriter::~PngStripWriter() = default;

int PngStripWriter::stripCount() const {
    return static_cast<int>(state_->tops.size()) - 1;
}

int PngStripWriter::stripTop(int index) const {
    return state_->tops.at(static_cast<std::size_t>(index));
}

bool PngStripWriter::addStrip(QImage rows) {
    State& s = *state_;
    const int index = s.stripsReceived();
    const bool fits = index < stripCount() && rows.width() == s.width &&
                      rows.height() == stripTop(index + 1) - stripTop(index) &&
                      (rows.format() == QImage::Format_RGB32 ||
                       rows.format() == QImage::Format_RGBA8888 ||
                       rows.format() == QImage::Format_RGBX8888);
    if (!s.ok || !fits) {
        s.ok = false;
        return false;
    }
    PngStrip& strip = s.batch[s.filled++];
    strip.rows = std::move(rows);
    strip.ok = false;
    s.received = stripTop(index + 1);
    if (s.filled == s.batch.size() || s.received == s.height) {
        s.flush();
    }
    return s.ok;
}

bool PngStripWriter::finish() {
    State& s = *state_;
    s.flush();
    s.ok = s.ok && s.received == s.height && writeEnd(s.png);
    return s.ok;
}

namespace {

// The whole image, cut into the writer's strips; each strip shares the image's pixels.
bool encode(const QImage& image, QIODevice& device) {
    PngStripWriter writer(device, image.width(), image.height(), image.colorSpace());
    for (int i = 0; i < writer.stripCount(); ++i) {
        const int top = writer.stripTop(i);
        const QImage rows(image.constScanLine(top), image.width(), writer.stripTop(i + 1) - top,
                          image.bytesPerLine(), image.format());
        if (!writer.addStrip(rows)) {
            return false;
        }
    }
    return writer.finish();
}

}  // namespace

bool writeWallpaperPng(const QImage& image, QIODevice& device) {
    if (image.isNull() || !device.isWritable()) {
        return false;
    }
    // Rows are read as they lie in memory, so the bytes must already be R, G, B, A, or
    // opaque RGB32, which is reordered while filtering. Any other layout (premultiplied,
    // ARGB32, ...) is converted first.
    switch (image.format()) {
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBX8888:
        case QImage::Format_RGB32:
            return encode(image, device);
        default: {
            const QImage converted = image.convertToFormat(QImage::Format_RGBA8888);
            return !converted.isNull() && encode(converted, device);
        }
    }
}

}  // namespace quillhaven
