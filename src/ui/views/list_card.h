#pragma once

#include "ui/views/icons.h"
#include "ui/views/list_tile_look.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QGraphicsDropShadowEffect;
class QLabel;

namespace qm {

class ElidedLabel;

// A card of the connections list's own-devices and drive sections: a 40 px tile with a white
// icon, the title with a badge at its end, and a line below. It looks as `ListTileLook` says and
// carries a light shadow while raised; a click released on it, Enter or Space taps it.
class ListCard : public QWidget {
    Q_OBJECT
public:
    const ListTileLook& look() const { return look_; }

protected:
    // `badgeGap`: the room between the title and its badge.
    ListCard(std::optional<QColor> highlight, IconKind icon, int iconSize, const QColor& tileColor, int badgeGap,
             QWidget* parent);

    ElidedLabel* title() const { return title_; }
    QLabel* badge() const { return badge_; }
    ElidedLabel* line() const { return line_; }
    // A press that ends elsewhere than in a tap (a menu opened over the card).
    void cancelPress() { look_.pressed = false; }
    // Shows the look of the moment: the shadow while raised, and the card repainted.
    void showLook();

    // Shows the card's content again, then `showLook`; also called when the pointer comes and goes.
    virtual void refresh() = 0;
    virtual void tap() = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ListTileLook look_;
    ElidedLabel* title_;
    QLabel* badge_;
    ElidedLabel* line_;
    QGraphicsDropShadowEffect* shadow_;
};

}  // namespace qm
