#include "render/canvas_stream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <cstdint>
#include <cstring>

#include "render/canvas_painter.h"
#include "render/png_writer.h"

namespace quillhaven {
namespace {

CanvasGeometry geometryOf(int width, int height, int band, double radius) {
    return {width, height, band, height - band, radius};
}

// A picture with detail everywhere, so any pixel out of place shows; half transparent
// patches when `alpha`.
QImage pictureOf(QSize size, bool alpha) {
    QImage picture(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    std::uint32_t seed = 99;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int a = alpha && ((x / 7 + y / 5) % 3 == 0) ? static_cast<int>(seed >> 24) : 255;
            row[x] = qPremultiply(qRgba(x * 3 + (seed >> 29), y * 5, (x ^ y) & 0xff, a));
        }
    }
    picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    return picture;
}

QByteArray wholeCanvasPng(const QImage& picture, const CanvasGeometry& geometry) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeWallpaperPng(paintWallpaper(picture, geometry), buffer));
    return bytes;
}

// Hands the picture to the stream row by row, as a decoder does: R, G, B, A premultiplied.
bool feed(CanvasStream& stream, const QImage& picture, int rows) {
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (!stream.begin(picture.size(), picture.colorSpace())) {
        return false;
    }
    for (int y = 0; y < rows; ++y) {
        std::memcpy(stream.nextRow(), rgba.constScanLine(y),
                    static_cast<std::size_t>(picture.width()) * 4);
        stream.rowDone();
    }
    return true;
}

struct StreamCase {
    const char* name;
    CanvasGeometry geometry;
    QSize picture;  // covers the canvas without scaling
    bool alpha;
};

TEST(CanvasStreamTest, WritesTheSameFileAsTheWholeCanvas) {
    // 1200 x 900 is cut into several strips, one edge of which falls in the lower corners.
    const StreamCase cases[] = {
        {"exact size", geometryOf(1200, 900, 40, 30), {1200, 900}, false},
        {"wider, cropped left and right", geometryOf(1200, 900, 40, 30), {1301, 900}, false},
        {"taller, cropped top and bottom", geometryOf(1200, 900, 40, 30), {1200, 1017}, true},
        {"corners reaching over strips", geometryOf(1200, 900, 64, 400), {1200, 900}, true},
        {"no corner radius", geometryOf(640, 400, 10, 0), {700, 400}, false},
        {"too small for a picture area", geometryOf(2, 9, 3, 4), {2, 12}, false},
        {"one pixel", geometryOf(1, 1, 0, 0), {1, 1}, true},
    };
    for (const StreamCase& c : cases) {
        const QImage picture = pictureOf(c.picture, c.alpha);
        QByteArray streamed;
        QBuffer buffer(&streamed);
        buffer.open(QIODevice::WriteOnly);
        CanvasStream stream(c.geometry, [&] { return &buffer; });
        ASSERT_TRUE(feed(stream, picture, picture.height())) << c.name;
        ASSERT_TRUE(stream.finish()) << c.name;
        EXPECT_EQ(streamed, wholeCanvasPng(picture, c.geometry)) << c.name;
    }
}

TEST(CanvasStreamTest, TakesOnlyWhatNeedsNoScalingAndFailsWithoutAllRowsOrADevice) {
    const CanvasGeometry geometry = geometryOf(64, 48, 8, 6);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    int opened = 0;
    const auto open = [&]() -> QIODevice* {
        ++opened;
        return &buffer;
    };
    for (const QSize size : {QSize(63, 48), QSize(128, 97), QSize(65, 49)}) {
        CanvasStream stream(geometry, open);
        EXPECT_FALSE(stream.begin(size, {})) << size.width() << "x" << size.height();
        EXPECT_FALSE(stream.finish());
    }
    EXPECT_EQ(opened, 0) << "nothing is opened for rows that are not taken";

    CanvasStream missingRows(geometry, open);
    ASSERT_TRUE(feed(missingRows, pictureOf({64, 48}, false), 47));
    EXPECT_FALSE(missingRows.finish());

    CanvasStream noDevice(geometry, [] { return nullptr; });
    ASSERT_TRUE(feed(noDevice, pictureOf({64, 48}, false), 48));
    EXPECT_FALSE(noDevice.finish());

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    CanvasStream unwritable(geometry, [&] { return &readOnly; });
    ASSERT_TRUE(feed(unwritable, pictureOf({64, 48}, false), 48));
    EXPECT_FALSE(unwritable.finish());
}

}  // namespace
}  // namespace quillhaven
