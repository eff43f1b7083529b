#pragma once

// Colour named by code points (ITU-T H.273: colour primaries and transfer characteristics),
// as AVIF, HEIF and JPEG XL may carry it instead of an ICC profile, and the mapping of HDR
// pictures to the SDR range a wallpaper is shown in.
//
// Code points are read as H.273 defines them; BT.709's, BT.601's and BT.2020's camera curves
// are shown with the reference display's gamma of 2.4 (BT.1886), as displays show them.
//
// HDR rule: a PQ sample is decoded to absolute light and divided by the SDR reference white
// of 203 cd/m² (ITU-R BT.2408); an HLG sample is decoded to scene light and given the
// display light of a 1000 cd/m² reference display (BT.2100's OOTF with gamma 1.2, applied per
// channel), again relative to 203 cd/m². Each channel's light L then passes the extended
// Reinhard curve L (1 + L / W²) / (1 + L), with W the 1000 cd/m² peak (W = 1000 / 203), which
// keeps shadows and mid-tones and brings the peak to exactly 1, and is encoded with the sRGB
// curve in the picture's own primaries.

#include <QColorSpace>

#include <cstdint>
#include <vector>

namespace quillhaven {

enum class HdrCurve { none, pq, hlg };

HdrCurve hdrCurveOf(int transferCharacteristics);

// The colour space of a picture's decoded samples, once any HDR curve has been mapped by
// `hdrToSdrTable` (the sRGB curve stands in for it). Unknown primaries read as sRGB's, as
// an untagged picture does.
QColorSpace codedColourSpace(int colourPrimaries, int transferCharacteristics);

// Each `bits`-bit HDR sample's 8-bit SDR value under the rule above.
std::vector<std::uint8_t> hdrToSdrTable(HdrCurve curve, int bits);

// Maps a row of `pixels` RGBA pixels of 16-bit samples (native byte order, the table's bits
// significant) to 8-bit SDR pixels at the row's start, in place. Alpha is coverage, not
// light: it is rescaled, not mapped.
void mapRowToSdr(std::uint8_t* row, std::size_t pixels, const std::vector<std::uint8_t>& table);

}  // namespace quillhaven
