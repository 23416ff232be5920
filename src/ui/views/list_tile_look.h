#pragma once

#include <QColor>

#include <optional>

class QWidget;

namespace qm {

// The look of the cards of the connections list's own-devices and drive sections: highlighted
// while its conversation or drive is shown, tinted while pressed, raised while hovered, plain grey
// at rest.
struct ListTileLook {
    std::optional<QColor> highlight;
    bool pressed = false;
    bool hovered = false;

    QColor background(const QWidget* widget) const;
    QColor titleColor(const QWidget* widget) const;
    // Highlighted and hovered cards carry a light shadow.
    bool raised() const { return highlight.has_value() || hovered; }
    // Paints the rounded card over the whole widget, with the focus ring when it has focus.
    void paint(QWidget* widget) const;
};

}  // namespace qm
