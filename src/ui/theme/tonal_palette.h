#pragma once

#include <QRgb>

#include <map>

namespace qm {

// A colour as hue, chroma (both CAM16) and tone (L*).
struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;

    static Hct fromArgb(QRgb argb);
};

// The sRGB colour with exactly this tone whose hue is as close as the gamut allows to `hue`
// and whose chroma is the largest one not above `chroma` that the gamut holds at that tone.
QRgb solveHct(double hue, double chroma, double tone);

// Every tone of one hue and chroma.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

    // The colour at `tone` (0 black .. 100 white); computed once per tone.
    QRgb tone(int tone) const;

private:
    double hue_;
    double chroma_;
    mutable std::map<int, QRgb> cache_;
};

}  // namespace qm
