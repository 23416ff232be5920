#include "ui/views/text_style.h"

#include <QWidget>

namespace qm {

void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight, const QColor& color) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
    if (color.isValid()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        widget->setPalette(palette);
    }
}

}  // namespace qm
