#pragma once

// The items a HEIF file's primary image is made of, read from the file's own boxes before
// libheif follows them. libheif (1.15 at least) asserts, and so aborts the process, when a
// derived image ('grid', 'iden', 'iovl') names an item that is not an image, and recurses
// without end when one names itself; a file that would lead it there is damaged.

#include <cstddef>
#include <cstdint>

namespace quillhaven {

// Whether every item the primary image is drawn from exists as an image item of a type
// libheif decodes: the primary itself, the items derived images refer to ('dimg'), and the
// auxiliary images (alpha) of any of these, with no item reached from itself and no chain
// deeper than any real file has; and whether every grid and overlay among them composes a
// canvas of at most `maxPixels` (libheif allocates the size a grid names, up to 32768 a
// side, whatever its tiles and its own declared size). Ambiguous files (two 'meta' boxes, two
// item entries with one ID, a reference list cut short) are not sound either.
bool heifItemsSound(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels);

}  // namespace quillhaven
