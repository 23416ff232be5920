#pragma once

#include <QProxyStyle>

namespace qm {

// Fusion keeps the arrows of scroll bars and the grooves and handles of sliders in the global
// pixmap cache, keyed by the cache key of the palette they are drawn with. Once the application
// palette is set, every new widget holds a copy of it with a key of its own, so each new list's
// scroll bar would add its pixmaps again and the cache would keep them all. This style draws
// those controls with the application palette itself whenever the colours are the same, so
// that one set of pixmaps serves every scroll bar.
class PaletteSharingStyle final : public QProxyStyle {
public:
    explicit PaletteSharingStyle(QStyle* base);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

}  // namespace qm
