/*
 * Small form controls that report the user's choice through a callback and take their value from
 * the host. Values set by the host never call back, so a host can update a control from inside its
 * own handler without a loop. An empty callback is allowed throughout. Theme colours are read
 * once, in the constructors.
 */
#include "ui/views/compact_controls.h"

#include "ui/views/activatable.h"
#include "ui/views/theme_colors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace qm {

CustomDropdownButton::CustomDropdownButton(std::vector<Item> items, std::optional<QVariant> selected,
                                           std::function<void(const QVariant&)> onChanged, bool expanded, QWidget* parent)
    : QComboBox(parent), onChanged_(std::move(onChanged)) {
    for (const Item& item : items) addItem(item.label, item.value);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(expanded ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    const ThemeColors colors = themeColors(this);
    setStyleSheet(QStringLiteral("QComboBox { background: %1; border: none; border-radius: 5px; padding: 6px 10px; }"
                                 "QComboBox QAbstractItemView { border-radius: 5px; }")
                      .arg(cssColor(colors.inputFill)));
    setSelected(selected);
    // activated comes only from the user, also when the current entry is picked again. The box
    // already shows the new choice by then; a host that rejects it has to call setSelected with
    // the old value.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (onChanged_) onChanged_(itemData(index));
    });
}

void CustomDropdownButton::setSelected(const std::optional<QVariant>& selected) {
    // Keeps listeners to the box's index signals from taking the host's update for a choice.
    const QSignalBlocker quiet(this);
    // No value, or one that no entry has, gives index -1 and an empty box. Of entries with equal
    // values the first is shown.
    setCurrentIndex(selected ? findData(*selected) : -1);
}

CustomIconButton::CustomIconButton(const QIcon& icon, const QString& accessibleName, std::function<void()> onTap,
                                   QWidget* parent)
    : QToolButton(parent) {
    setIcon(icon);
    setAutoRaise(true);
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
    // The focus ring takes the place of the padding, so the button keeps its size.
    setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; padding: 2px; }"
                                 "QToolButton:hover { background: %2; }"
                                 "QToolButton:focus { padding: 0px; }")
                      .arg(iconSize().width() / 2 + 2)
                      .arg(cssColor(withOpacity(themeColors(this).onBackground, 0.08))) +
                  focusRingRule(QStringLiteral("QToolButton"), this));
    connect(this, &QToolButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

LabeledCheckbox::LabeledCheckbox(const QString& label, bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), box_(new QCheckBox(this)), label_(new QLabel(label, this)), value_(value), onChanged_(std::move(onChanged)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(box_);
    row->addWidget(label_);
    row->addStretch(1);
    box_->setAccessibleName(label);
    box_->setChecked(value_);
    // clicked, unlike toggled, stays silent on setChecked, so putting the box back does not come
    // in here again.
    connect(box_, &QCheckBox::clicked, this, [this](bool checked) {
        // Qt has already flipped the box. With value_ false, a click arrives as checked = true,
        // the box goes back to unchecked and the callback gets true. Restoring first lets a
        // setValue(true) made inside the callback stand.
        box_->setChecked(value_);  // the host decides
        if (onChanged_) onChanged_(checked);
    });
}

void LabeledCheckbox::setValue(bool value) {
    // The stored value must change along with the box, as the next click puts the box back to it.
    value_ = value;
    box_->setChecked(value);
}

}  // namespace qm
