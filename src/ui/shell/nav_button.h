#pragma once

#include "ui/views/activatable.h"
#include "ui/views/icons.h"

#include <QAbstractButton>
#include <QVariantAnimation>

namespace qm {

// One tab button of the navigation column: an icon over a short label. The selected button has a
// tinted background, a border and its icon and label in the primary colour; the change animates.
// Enter or Space chooses it; assistive technologies see a tab and whether it is selected.
class NavButton : public QAbstractButton, public Activatable {
    Q_OBJECT
public:
    NavButton(IconKind icon, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    void activate() override { click(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QAccessible::State accessibleState() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The label's font that fits the button in at most two lines.
    QFont fittingLabelFont(const QRect& textRect) const;

    IconKind icon_;
    bool selected_ = false;
    bool hovered_ = false;
    qreal selection_ = 0;  // 0 idle .. 1 selected, animated
    QVariantAnimation animation_;
};

}  // namespace qm
