/*
 * Translates H.273 code points into a QColorSpace and builds per-sample tables that tone-map PQ or
 * HLG signals to 8-bit sRGB-encoded values. hdrCurveOf picks the curve, and hdrToSdrTable
 * precomputes one byte for every possible sample value. mapRowToSdr applies that table to decoded
 * 16-bit RGBA rows in place, narrowing them to 8 bits. Once mapped, samples fall into
 * codedColourSpace's default case with the sRGB curve.
 */
#include "render/coded_colour.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillhaven {

namespace {

constexpr double referenceWhite = 203;  // cd/m²
constexpr double hdrPeak = 1000;        // cd/m²

// Chromaticities of the primaries H.273 numbers, red, green, blue and white.
struct Primaries {
    int code;
    QPointF red, green, blue, white;
};

const QPointF d65(0.3127, 0.3290);

constexpr int bt709 = 1;
constexpr int bt2020 = 9;
constexpr int dciP3 = 11;
constexpr int displayP3 = 12;

const Primaries knownPrimaries[] = {
    {bt709, {0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}, d65},
    {bt2020, {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, d65},
    {dciP3, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}},
    {displayP3, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, d65},
};

double pqToLight(double signal) {
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    // The clamp keeps the pow arguments in range; a signal of 1 gives p = 1, a ratio of exactly 1
    // and so 10000 cd/m².
    const double p = std::pow(std::clamp(signal, 0.0, 1.0), 1 / m2);
    return 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

double hlgToLight(double signal) {
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    const double e = std::clamp(signal, 0.0, 1.0);
    // The two branches meet at e = 0.5, where both give a scene light of 1/12.
    const double scene = e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
    return hdrPeak * std::pow(scene, 1.2);
}

double srgbEncoded(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

}  // namespace

HdrCurve hdrCurveOf(int transferCharacteristics) {
    switch (transferCharacteristics) {
        case 16:
            return HdrCurve::pq;
        case 18:
            return HdrCurve::hlg;
        default:
            return HdrCurve::none;
    }
}

QColorSpace codedColourSpace(int colourPrimaries, int transferCharacteristics) {
    // Unknown codes fall back to the first entry; the loop does not break, but the codes are
    // distinct so at most one matches.
    const Primaries* primaries = &knownPrimaries[0];
    for (const Primaries& known : knownPrimaries) {
        if (known.code == colourPrimaries) {
            primaries = &known;
        }
    }
    const auto withCurve = [primaries](QColorSpace::TransferFunction curve, float gamma = 0) {
        return QColorSpace(primaries->white, primaries->red, primaries->green, primaries->blue,
                           curve, gamma);
    };
    switch (transferCharacteristics) {
        case 1:
        case 6:
        case 14:
        case 15:
            // The camera curves of BT.709, BT.601 and BT.2020 are shown on displays with the
            // reference display's gamma of 2.4 (BT.1886).
            return withCurve(QColorSpace::TransferFunction::Gamma, 2.4F);
        case 4:
            return withCurve(QColorSpace::TransferFunction::Gamma, 2.2F);
        case 5:
            return withCurve(QColorSpace::TransferFunction::Gamma, 2.8F);
        case 8:
            return withCurve(QColorSpace::TransferFunction::Linear);
        default:
            // sRGB's own curve, an unspecified one, and HDR curves once mapped.
            if (primaries->code == bt709) {
                return QColorSpace(QColorSpace::SRgb);
            }
            if (primaries->code == displayP3) {
                return QColorSpace(QColorSpace::DisplayP3);
            }
            return withCurve(QColorSpace::TransferFunction::SRgb);
    }
}

std::vector<std::uint8_t> hdrToSdrTable(HdrCurve curve, int bits) {
    // Bits are clamped to 1..16 so the shift cannot overflow; 10 bits gives top 1023 and 1024
    // entries.
    const int top = (1 << std::clamp(bits, 1, 16)) - 1;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(top) + 1);
    // W is about 4.93; light equal to W maps to (W + 1) / (1 + W) = 1.
    const double peak = hdrPeak / referenceWhite;
    for (int i = 0; i <= top; ++i) {
        const double signal = static_cast<double>(i) / top;
        const double light =
            (curve == HdrCurve::hlg ? hlgToLight(signal) : pqToLight(signal)) / referenceWhite;
        // Reference white, light 1, maps to about 0.52 linear, which encodes to about 0.75, or
        // 191; with no curve the signal is only rescaled to 8 bits.
        const double mapped = curve == HdrCurve::none
                                  ? signal
                                  : std::min(1.0, light * (1 + light / (peak * peak)) / (1 + light));
        const double encoded = curve == HdrCurve::none ? mapped : srgbEncoded(mapped);
        table[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
    }
    return table;
}

void mapRowToSdr(std::uint8_t* row, std::size_t pixels, const std::vector<std::uint8_t>& table) {
    const std::size_t top = table.size() - 1;
    // Each 16-bit read at byte 2i comes before the 8-bit write at byte i, so in-place narrowing
    // never overwrites a sample still to be read.
    for (std::size_t i = 0; i < pixels * 4; ++i) {
        std::uint16_t wide = 0;
        std::memcpy(&wide, row + 2 * i, sizeof wide);
        // Samples above the table's top are clamped to it, so out-of-range values cannot index
        // past the table.
        const std::size_t sample = std::min<std::size_t>(top, wide);
        // Every fourth sample is alpha and is rescaled with rounding: for 10 bits, 1023 gives 255
        // and 512 gives 128.
        row[i] = i % 4 == 3 ? static_cast<std::uint8_t>((sample * 255 + top / 2) / top)
                            : table[sample];
    }
}

}  // namespace quillhaven
