/*
 * Picks a message item's fill and content colours from the applied colour scheme, or from a Qt
 * palette while there is none.
 */
#include "ui/chat/bubble_colors.h"

#include "ui/theme/theme_style.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace qm {

BubbleColors bubbleColors(const QWidget* widget, bool isMine) {
    if (const std::optional<ColorScheme>& scheme = appliedColorScheme()) {
        return {QColor::fromRgba(isMine ? scheme->primaryContainer : scheme->secondaryContainer),
                QColor::fromRgba(scheme->onSecondaryContainer)};
    }
    // Before any theme: the palette's primary and secondary container roles.
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    // Unlike the scheme, the palette pairs each fill with its own text colour. A null `widget`
    // falls back to the application's palette.
    return {isMine ? palette.color(QPalette::Highlight) : palette.color(QPalette::Button),
            isMine ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::ButtonText)};
}

}  // namespace qm
