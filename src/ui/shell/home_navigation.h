#pragma once

#include "ui/shell/home_tab.h"
#include "ui/views/responsive.h"

#include <QWidget>

#include <array>

class QBoxLayout;
class QLabel;

namespace qm {

class NavButton;

// The mobile shell's navigation over the four home tabs: a bar along the bottom of a narrow
// window, a rail at the side of a wide one, and from extra wide on a rail headed by the
// application's name.
class HomeNavigation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRailWidth = 80;
    static constexpr int kExtendedRailWidth = 200;
    static constexpr int kTitlePx = 32;
    static constexpr int kTitleGap = 20;

    explicit HomeNavigation(QWidget* parent = nullptr);

    // Lays the destinations out for the window's width classes.
    void arrangeFor(const SizingInformation& sizing);
    void setCurrentTab(HomeTab tab);
    void retranslate();

    bool isBottomBar() const { return bottomBar_; }
    bool isExtended() const { return extended_; }
    NavButton* destination(HomeTab tab) const { return buttons_.at(static_cast<size_t>(homeTabIndex(tab))); }
    QLabel* title() const { return title_; }

signals:
    // The index of the chosen destination.
    void tabSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* row_;
    QLabel* title_;
    std::array<NavButton*, kHomeTabs.size()> buttons_{};
    bool bottomBar_ = true;
    bool extended_ = false;
};

}  // namespace qm
