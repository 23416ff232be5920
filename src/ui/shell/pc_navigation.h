#pragma once

#include "ui/shell/home_tab.h"

#include <QWidget>

#include <array>

class QLabel;
class QToolButton;

namespace qm {

class NavButton;

// The fixed 80 px column at the left of the desktop window: the application mark and name, the
// three tab buttons and the settings button at the bottom.
class PcNavigation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 80;

    explicit PcNavigation(QWidget* parent = nullptr);

    // Draws the button of `tab` selected.
    void setCurrentTab(HomeTab tab);
    // Reads every text again from the current locale.
    void retranslate();

    NavButton* tabButton(int index) const { return buttons_.at(static_cast<size_t>(index)); }
    QToolButton* settingsButton() const { return settings_; }

signals:
    // The `onTabSelected` callback: the index of the chosen tab.
    void tabSelected(int index);
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QLabel* mark_;
    QLabel* name_;
    std::array<NavButton*, 3> buttons_{};
    QToolButton* settings_;
};

}  // namespace qm
