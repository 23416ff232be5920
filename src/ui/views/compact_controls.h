#pragma once

#include <QComboBox>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;

namespace qm {

// A drop-down in a filled, rounded frame. It shows the value the host gives and reports a choice
// through the callback; with `expanded` off it is only as wide as its entries.
class CustomDropdownButton : public QComboBox {
    Q_OBJECT
public:
    struct Item {
        QVariant value;
        QString label;
    };

    CustomDropdownButton(std::vector<Item> items, std::optional<QVariant> selected,
                         std::function<void(const QVariant&)> onChanged, bool expanded, QWidget* parent = nullptr);

    void setSelected(const std::optional<QVariant>& selected);

private:
    std::function<void(const QVariant&)> onChanged_;
};

// A compact round icon button in the on-surface colour, its tap target shrunk to the icon.
class CustomIconButton : public QToolButton {
    Q_OBJECT
public:
    CustomIconButton(const QIcon& icon, const QString& accessibleName, std::function<void()> onTap,
                     QWidget* parent = nullptr);
};

// A checkbox with a label beside it. Only the box reacts to taps, and the box shows a new value
// only when the host sets it.
class LabeledCheckbox : public QWidget {
    Q_OBJECT
public:
    LabeledCheckbox(const QString& label, bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    void setValue(bool value);
    bool value() const { return value_; }
    QCheckBox* box() const { return box_; }
    QLabel* label() const { return label_; }

private:
    QCheckBox* box_;
    QLabel* label_;
    bool value_;
    std::function<void(bool)> onChanged_;
};

}  // namespace qm
