/*
 * Swaps an equal palette copy for the application's own before a slider or scroll bar is drawn.
 */
#include "ui/theme/palette_sharing_style.h"

#include <QApplication>
#include <QStyleOptionSlider>

namespace qm {

// QProxyStyle takes ownership of `base`.
PaletteSharingStyle::PaletteSharingStyle(QStyle* base) : QProxyStyle(base) {}

void PaletteSharingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                             const QWidget* widget) const {
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    QPalette shared = QApplication::palette();
    // An option already carrying the shared key needs no swap, and different colours must stay as
    // they are.
    if (!slider || slider->palette.cacheKey() == shared.cacheKey() || slider->palette != shared)
        return QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The option is const, so the palette is replaced in a copy.
    QStyleOptionSlider sharing(*slider);
    // The group is the widget's state (disabled, inactive), not part of the key.
    shared.setCurrentColorGroup(slider->palette.currentColorGroup());
    sharing.palette = shared;
    QProxyStyle::drawComplexControl(control, &sharing, painter, widget);
}

}  // namespace qm
