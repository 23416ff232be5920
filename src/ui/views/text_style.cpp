/*
 * Sets the size, weight, colour and leading-edge alignment of text. Fonts and style sheets share
 * one conversion from pixels to points, so they agree on sizes. Alignment is applied at once and
 * then kept by an event filter that the label owns.
 */
#include "ui/views/text_style.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace qm {
namespace {

// 72 points and 96 pixels both make an inch, so 16 pixels become 12 points.
constexpr qreal kPointsPerDesignPixel = 72.0 / 96.0;

// A label aligns by its text's direction unless told otherwise, and AlignAbsolute keeps an edge
// fixed whatever the direction: the edge is chosen again at each change of direction.
void alignByDirection(QLabel* label) {
    const Qt::Alignment edge = label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // Replaces the horizontal part and keeps the label's vertical alignment.
    label->setAlignment(edge | Qt::AlignAbsolute | (label->alignment() & Qt::AlignVertical_Mask));
}

class LeadingEdgeKeeper final : public QObject {
public:
    // As a child of the label, the filter is deleted with it.
    explicit LeadingEdgeKeeper(QLabel* label) : QObject(label) { label->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The cast holds because the constructor installs this filter on a QLabel and nowhere
        // else.
        if (event->type() == QEvent::LayoutDirectionChange) alignByDirection(static_cast<QLabel*>(watched));
        return false;
    }
};

constexpr char kKeptAtLeadingEdge[] = "qmKeptAtLeadingEdge";

}  // namespace

qreal designPointSize(qreal pixelSize) { return pixelSize * kPointsPerDesignPixel; }

void setDesignSize(QFont& font, qreal pixelSize) { font.setPointSizeF(designPointSize(pixelSize)); }

// Four significant digits keep quarter points: 15 pixels give "11.25pt".
QString cssFontSize(qreal pixelSize) { return QString::number(designPointSize(pixelSize), 'g', 4) + QStringLiteral("pt"); }

void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight, const QColor& color) {
    QFont font = widget->font();
    setDesignSize(font, pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
    // The default colour is invalid and leaves the palette as it is.
    if (color.isValid()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        widget->setPalette(palette);
    }
}

void alignToLeadingEdge(QLabel* label) {
    alignByDirection(label);
    // The property marks a label that already has a keeper, so repeated calls align it again
    // without adding a second filter.
    if (label->property(kKeptAtLeadingEdge).toBool()) return;
    label->setProperty(kKeptAtLeadingEdge, true);
    new LeadingEdgeKeeper(label);
}

QLabel* makeLeadingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    alignToLeadingEdge(label);
    return label;
}

}  // namespace qm
