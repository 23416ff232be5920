/*
 * Keeps a button's arrow pointing the right way for its reading direction. Each setArrowIcon call
 * creates one follower, which the button owns and which therefore ends with it. Every redraw goes
 * through apply(), which reads the direction and, for a palette role, the colour afresh.
 */
#include "ui/views/arrow_icon.h"

#include "ui/views/icons.h"
#include "ui/views/theme_follower.h"

#include <QAbstractButton>
#include <QEvent>

#include <optional>

namespace qm {
namespace {

IconKind arrowFor(ArrowSense sense, Qt::LayoutDirection direction) {
    // Back in left-to-right gives true == true and points left; forward in right-to-left gives
    // false == false and points left too. The two mixed cases point right.
    const bool pointsLeft = (sense == ArrowSense::back) == (direction == Qt::LeftToRight);
    return pointsLeft ? IconKind::arrowBack : IconKind::arrowForward;
}

// Lives as the button's child and redraws its arrow on each change of direction; an arrow in a
// palette role's colour also on each change of theme.
class ArrowFollower : public QObject {
public:
    ArrowFollower(QAbstractButton* button, ArrowSense sense, std::optional<QColor> color, QPalette::ColorRole role)
        : QObject(button), button_(button), sense_(sense), color_(color), role_(role) {
        button->installEventFilter(this);
        if (color_) apply();
        else followTheme(button, [this] { apply(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends this event after the new direction is set, so apply() already reads the new
        // one.
        if (watched == button_ && event->type() == QEvent::LayoutDirectionChange) apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() {
        button_->setIcon(makeIcon(arrowFor(sense_, button_->layoutDirection()), color_.value_or(button_->palette().color(role_))));
    }

    QAbstractButton* button_;
    ArrowSense sense_;
    std::optional<QColor> color_;
    QPalette::ColorRole role_;
};

}  // namespace

void setArrowIcon(QAbstractButton* button, ArrowSense sense, const QColor& color) {
    // The role is only a filler here: the given colour wins over it.
    new ArrowFollower(button, sense, color, QPalette::WindowText);
}

void setArrowIcon(QAbstractButton* button, ArrowSense sense, QPalette::ColorRole role) {
    new ArrowFollower(button, sense, std::nullopt, role);
}

}  // namespace qm
