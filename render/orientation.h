#pragma once

// A picture's orientation, as its EXIF data or its container says it is shown: a portrait
// photo from a phone is stored sideways with orientation 6, and every desktop and photo
// viewer turns it upright.

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>

namespace quillhaven {

// `image` turned as `orientation` says, its colour space kept.
QImage oriented(QImage image, QImageIOHandler::Transformations orientation);

// The orientation in an EXIF block (a TIFF header, with or without the "Exif\0\0" prefix
// JPEG puts before it); none for a block without one or one that cannot be read.
QImageIOHandler::Transformations exifOrientation(const QByteArray& exif);

}  // namespace quillhaven
