#include "ui/views/text_style.h"

#include <QLabel>
#include <QWidget>

namespace qm {
namespace {

constexpr qreal kPointsPerDesignPixel = 72.0 / 96.0;

}  // namespace

qreal designPointSize(qreal pixelSize) { return pixelSize * kPointsPerDesignPixel; }

void setDesignSize(QFont& font, qreal pixelSize) { font.setPointSizeF(designPointSize(pixelSize)); }

QString cssFontSize(qreal pixelSize) { return QString::number(designPointSize(pixelSize), 'g', 4) + QStringLiteral("pt"); }

void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight, const QColor& color) {
    QFont font = widget->font();
    setDesignSize(font, pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
    if (color.isValid()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        widget->setPalette(palette);
    }
}

void alignToLeadingEdge(QLabel* label) {
    const Qt::Alignment edge = label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(edge | Qt::AlignAbsolute | (label->alignment() & Qt::AlignVertical_Mask));
}

}  // namespace qm
