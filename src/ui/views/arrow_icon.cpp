#include "ui/views/arrow_icon.h"

#include "ui/views/icons.h"

#include <QAbstractButton>
#include <QEvent>

namespace qm {
namespace {

IconKind arrowFor(ArrowSense sense, Qt::LayoutDirection direction) {
    const bool pointsLeft = (sense == ArrowSense::back) == (direction == Qt::LeftToRight);
    return pointsLeft ? IconKind::arrowBack : IconKind::arrowForward;
}

// Lives as the button's child and redraws its arrow on each change of direction.
class ArrowFollower : public QObject {
public:
    ArrowFollower(QAbstractButton* button, ArrowSense sense, const QColor& color)
        : QObject(button), button_(button), sense_(sense), color_(color) {
        button->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == button_ && event->type() == QEvent::LayoutDirectionChange) apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() { button_->setIcon(makeIcon(arrowFor(sense_, button_->layoutDirection()), color_)); }

    QAbstractButton* button_;
    ArrowSense sense_;
    QColor color_;
};

}  // namespace

void setArrowIcon(QAbstractButton* button, ArrowSense sense, const QColor& color) { new ArrowFollower(button, sense, color); }

}  // namespace qm
