#pragma once

#include <QAbstractButton>

namespace qm {

// An on/off switch drawn as a track with a knob; mirrored in right-to-left layouts.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 26}; }

    // A controlled switch does not move when tapped: it reports the tap and shows whatever value
    // its host sets, so it never shows a value that was not stored.
    void setControlled(bool controlled) { controlled_ = controlled; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    bool controlled_ = false;
};

}  // namespace qm
