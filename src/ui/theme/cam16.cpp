/*
 * Converts sRGB colours to and from the CAM16 appearance model and relates them to L* tones.
 * Cam16::fromArgb goes from sRGB through linear light, XYZ and cone responses to adapted
 * responses, then to hue, J and chroma; toLinearRgb walks the same chain backwards for toArgb and
 * inGamut. Both directions read the one ViewingConditions object, so a colour survives the round
 * trip only while they share its constants. Both factories end in withUcs, which fills the
 * coordinates that distance compares.
 */
#include "ui/theme/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {
namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// The rows sum to the D65 white point divided by 100, so full white (100, 100, 100) gives Y = 100.
// kXyzToSrgb is the inverse, so the two must change together.
constexpr Mat3 kSrgbToXyz{{{0.41233895, 0.35762064, 0.18051042},
                           {0.2126, 0.7152, 0.0722},
                           {0.01932141, 0.11916382, 0.95034478}}};
constexpr Mat3 kXyzToSrgb{{{3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
                           {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
                           {0.05562093689691305, -0.20395524564742123, 1.0571799111220335}}};
// kCam16RgbToXyz undoes this matrix in toLinearRgb; changing one alone would shift every colour on
// the way back.
constexpr Mat3 kXyzToCam16Rgb{{{0.401288, 0.650173, -0.051461},
                               {-0.250268, 1.204414, 0.045854},
                               {-0.002079, 0.048952, 0.953127}}};
constexpr Mat3 kCam16RgbToXyz{{{1.8620678, -1.0112547, 0.14918678},
                               {0.38752654, 0.62144744, -0.00897398},
                               {-0.01584150, -0.03412294, 1.0499644}}};
constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};

Vec3 multiply(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// fmod keeps the sign of its input, so a negative remainder needs a full turn added: -30 gives
// 330, while 390 gives 30.
double sanitizeDegrees(double degrees) {
    const double wrapped = std::fmod(degrees, 360.0);
    return wrapped < 0 ? wrapped + 360.0 : wrapped;
}

// sRGB channel (0..255) to linear light (0..100).
double linearized(int channel) {
    // The curve has a straight foot and a power part: channel 10 (0.0392) still lies on the line,
    // channel 11 (0.0431) on the power.
    const double normalized = channel / 255.0;
    return 100.0 * (normalized <= 0.040449936 ? normalized / 12.92 : std::pow((normalized + 0.055) / 1.055, 2.4));
}

// Linear light (0..100) to an sRGB channel, clipped to 0..255.
int delinearized(double linear) {
    // Out-of-gamut colours can arrive below zero. They take the straight branch, so the fractional
    // power never gets a negative base, and the clamp then makes them 0.
    const double normalized = linear / 100.0;
    const double encoded =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(encoded * 255.0)), 0, 255);
}

Vec3 xyzFromArgb(QRgb argb) {
    return multiply(kSrgbToXyz, {linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))});
}

double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

// Inverse of labF. For L* 50, yFromLstar passes 66 / 116, whose cube 0.1842 lies above e, giving Y
// of about 18.42. The cube and the line meet at L* 8.
double labInvF(double ft) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double cube = ft * ft * ft;
    return cube > e ? cube : (116.0 * ft - 16.0) / kappa;
}

// Average surround, a background of L* 50 and an adapting luminance of a mid-grey paper.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;

    // Built on the first call and shared afterwards; C++ makes the initialisation of a local
    // static thread-safe.
    static const ViewingConditions& standard() {
        static const ViewingConditions conditions = make();
        return conditions;
    }

private:
    static ViewingConditions make() {
        const double adaptingLuminance = 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const Vec3 rgbW = multiply(kXyzToCam16Rgb, kWhitePointD65);
        const double f = 0.8 + surround / 10.0;
        // A surround of 2.0 makes f 1.0 and c 0.69. The second lerp serves surrounds below 1.0.
        const double c = f >= 0.9 ? std::lerp(0.59, 0.69, (f - 0.9) * 10.0) : std::lerp(0.525, 0.59, (f - 0.8) * 10.0);
        const double d =
            std::clamp(f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0)), 0.0, 1.0);
        // Blends full correction to the white (100 / rgbW) with none (1) by the degree of
        // adaptation d, which is about 0.85 here.
        const Vec3 rgbD{d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                        d * (100.0 / rgbW[2]) + 1.0 - d};
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        const double n = yFromLstar(backgroundLstar) / kWhitePointD65[1];
        const double z = 1.48 + std::sqrt(n);
        const double nbb = 0.725 / std::pow(n, 0.2);
        Vec3 rgbA{};
        for (int i = 0; i < 3; ++i) {
            const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * factor / (factor + 27.13);
        }
        const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        // Positional, so it must follow the member order: nbb fills both nbb and ncb, and f serves
        // as nc. Reordering the doubles above without this line would swap values silently.
        return {n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
    }
};

// Needs hue, j and m to be set already. The J curve keeps 0 and 100 in place and lifts the middle:
// 50 becomes 85 / 1.35, about 63. Colourfulness is compressed by a logarithm, then split by hue
// into two axes.
Cam16 withUcs(Cam16 cam) {
    cam.jstar = (1.0 + 100.0 * 0.007) * cam.j / (1.0 + 0.007 * cam.j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * cam.m);
    cam.astar = mstar * std::cos(radians(cam.hue));
    cam.bstar = mstar * std::sin(radians(cam.hue));
    return cam;
}

}  // namespace

double yFromLstar(double lstar) { return 100.0 * labInvF((lstar + 16.0) / 116.0); }

double lstarFromArgb(QRgb argb) { return 116.0 * labF(xyzFromArgb(argb)[1] / 100.0) - 16.0; }

QRgb argbFromLstar(double lstar) {
    const int channel = delinearized(yFromLstar(lstar));
    return qRgb(channel, channel, channel);
}

Cam16 Cam16::fromArgb(QRgb argb) {
    const ViewingConditions& vc = ViewingConditions::standard();
    const Vec3 cone = multiply(kXyzToCam16Rgb, xyzFromArgb(argb));
    Vec3 adapted{};
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * cone[i];
        // The power works on the magnitude, since a negative base would give NaN; copysign puts
        // the sign back. The response approaches 400 but stays below it.
        const double factor = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        adapted[i] = std::copysign(400.0 * factor / (factor + 27.13), d);
    }
    const auto [rA, gA, bA] = adapted;
    // a and b are the opponent signals (red-green and yellow-blue): hue is their angle, and their
    // length feeds chroma.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / std::numbers::pi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    // The added turn leaves the cosine below unchanged, so toLinearRgb gets the same eHue from the
    // plain hue.
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(radians(huePrime) + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, which comes out with j, chroma and hue all
    // 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double chroma = alpha * std::sqrt(j / 100.0);
    Cam16 cam;
    cam.hue = hue;
    cam.chroma = chroma;
    cam.j = j;
    cam.m = chroma * vc.fLRoot;
    return withUcs(cam);
}

// Takes any chroma, even one no sRGB colour reaches; inGamut tells whether the result can be shown
// unclipped.
Cam16 Cam16::fromJch(double j, double chroma, double hue) {
    const ViewingConditions& vc = ViewingConditions::standard();
    Cam16 cam;
    cam.hue = sanitizeDegrees(hue);
    cam.chroma = chroma;
    cam.j = j;
    cam.m = chroma * vc.fLRoot;
    return withUcs(cam);
}

std::array<double, 3> Cam16::toLinearRgb() const {
    const ViewingConditions& vc = ViewingConditions::standard();
    // Black would divide by zero here. With alpha 0, t and gamma become 0 too, so a and b vanish
    // and a grey or black remains.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = radians(hue);
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // Solves the forward equations for the length of (a, b), given the hue's direction and p2, the
    // achromatic response.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 adapted{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 cone{};
    for (int i = 0; i < 3; ++i) {
        // Undoes the compression of fromArgb. A response beyond 400 makes the quotient negative,
        // and max turns it into 0 before the fractional power.
        const double base = std::max(0.0, 27.13 * std::abs(adapted[i]) / (400.0 - std::abs(adapted[i])));
        cone[i] = std::copysign(100.0 / vc.fl * std::pow(base, 1.0 / 0.42), adapted[i]) / vc.rgbD[i];
    }
    return multiply(kXyzToSrgb, multiply(kCam16RgbToXyz, cone));
}

QRgb Cam16::toArgb() const {
    const Vec3 linear = toLinearRgb();
    return qRgb(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

bool Cam16::inGamut() const {
    const Vec3 linear = toLinearRgb();
    // The margin of 0.01 on the 0..100 scale absorbs rounding from the matrices, so pure sRGB
    // colours on the edge still count as inside.
    return std::all_of(linear.begin(), linear.end(), [](double v) { return v >= -0.01 && v <= 100.01; });
}

double Cam16::distance(const Cam16& other) const {
    const double dJ = jstar - other.jstar;
    const double dA = astar - other.astar;
    const double dB = bstar - other.bstar;
    return 1.41 * std::pow(std::sqrt(dJ * dJ + dA * dA + dB * dB), 0.63);
}

}  // namespace qm
