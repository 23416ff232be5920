#pragma once

#include <QRgb>

#include <array>

namespace qm {

// Colour science behind the generated colour schemes: the CAM16 appearance model under fixed
// viewing conditions (D65 white, average surround, a mid-grey background) and the CIE L* tone.

// L* (0..100) of an opaque colour; alpha is ignored.
double lstarFromArgb(QRgb argb);
// The relative luminance Y (0..100) for an L*.
double yFromLstar(double lstar);
// The grey whose L* is `lstar`.
QRgb argbFromLstar(double lstar);

struct Cam16 {
    double hue = 0;     // degrees, 0 <= hue < 360
    double chroma = 0;  // C
    double j = 0;       // lightness J
    double m = 0;       // colourfulness M
    double jstar = 0;   // CAM16-UCS coordinates
    double astar = 0;
    double bstar = 0;

    static Cam16 fromArgb(QRgb argb);
    static Cam16 fromJch(double j, double chroma, double hue);

    // The sRGB colour of this appearance, each channel clipped into gamut.
    QRgb toArgb() const;
    // Whether toArgb had to clip: the appearance lies outside the sRGB gamut.
    bool inGamut() const;
    // Distance in CAM16-UCS.
    double distance(const Cam16& other) const;

private:
    std::array<double, 3> toLinearRgb() const;  // 0..100 per channel, unclipped
};

}  // namespace qm
