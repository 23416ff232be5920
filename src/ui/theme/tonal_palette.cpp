/*
 * Finds sRGB colours for a wanted hue, chroma and tone, and keeps the tones of one palette.
 * TonalPalette::tone asks its cache first and calls solveHct on a miss; solveHct bisects the
 * chroma, and each step runs findByLightness, which bisects the lightness. Colours that are nearly
 * grey, black or white skip the search.
 */
#include "ui/theme/tonal_palette.h"

#include "ui/theme/cam16.h"

#include <cmath>
#include <optional>

namespace qm {
namespace {

constexpr double kChromaSearchEndpoint = 0.4;
// Halving 0..100 down to this width takes at most 14 steps.
constexpr double kLightnessSearchEndpoint = 0.01;
constexpr double kMaxToneDifference = 0.2;
// A CAM16 colour distance, not an angle in degrees.
constexpr double kMaxHueDistance = 1.0;

// Searches the lightness J for which the clipped colour of (hue, chroma) has the wanted tone and
// has kept its hue; none when no J satisfies both.
std::optional<Cam16> findByLightness(double hue, double chroma, double tone) {
    double low = 0.0;
    double high = 100.0;
    double bestToneDifference = 1000.0;
    double bestHueDistance = 1000.0;
    std::optional<Cam16> best;
    while (std::abs(low - high) > kLightnessSearchEndpoint) {
        const double mid = low + (high - low) / 2.0;
        const QRgb clipped = Cam16::fromJch(mid, chroma, hue).toArgb();
        const double clippedTone = lstarFromArgb(clipped);
        const double toneDifference = std::abs(tone - clippedTone);
        if (toneDifference < kMaxToneDifference) {
            const Cam16 clippedCam = Cam16::fromArgb(clipped);
            // The second colour differs from the first in hue alone, so the distance measures only
            // how far clipping moved the hue.
            const double hueDistance = clippedCam.distance(Cam16::fromJch(clippedCam.j, clippedCam.chroma, hue));
            if (hueDistance <= kMaxHueDistance && hueDistance <= bestHueDistance) {
                bestToneDifference = toneDifference;
                bestHueDistance = hueDistance;
                best = clippedCam;
            }
        }
        if (bestToneDifference == 0.0 && bestHueDistance == 0.0) break;
        // Relies on tone rising with J: if J 50 comes out too dark, the search goes on in 50..100.
        if (clippedTone < tone) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return best;
}

}  // namespace

Hct Hct::fromArgb(QRgb argb) {
    const Cam16 cam = Cam16::fromArgb(argb);
    // Tone is L* taken from the colour itself, not the CAM16 lightness J.
    return {cam.hue, cam.chroma, lstarFromArgb(argb)};
}

QRgb solveHct(double hue, double chroma, double tone) {
    if (chroma < 1.0 || std::round(tone) <= 0.0 || std::round(tone) >= 100.0) return argbFromLstar(tone);
    // fmod keeps the sign, hence the added turn: -30 becomes 330, and 750 becomes 30.
    hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    if (const std::optional<Cam16> exact = findByLightness(hue, chroma, tone)) return exact->toArgb();

    // Bisect the chroma: keep the largest one that still reaches the tone without losing the hue.
    double low = 0.0;
    // For chroma 48 the first try is 24; if it works the next is 36, else 12. Seven steps bring
    // the range below 0.4. If none works, the grey of that tone is returned.
    double high = chroma;
    std::optional<Cam16> answer;
    while (std::abs(high - low) >= kChromaSearchEndpoint) {
        const double mid = low + (high - low) / 2.0;
        if (const std::optional<Cam16> found = findByLightness(hue, mid, tone)) {
            answer = found;
            low = mid;
        } else {
            high = mid;
        }
    }
    return answer ? answer->toArgb() : argbFromLstar(tone);
}

QRgb TonalPalette::tone(int tone) const {
    const auto found = cache_.find(tone);
    if (found != cache_.end()) return found->second;
    const QRgb color = solveHct(hue_, chroma_, tone);
    // Entries stay valid because hue and chroma have no setters.
    cache_.emplace(tone, color);
    return color;
}

}  // namespace qm
