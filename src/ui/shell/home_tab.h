#pragma once

#include "core/foundation/notifier.h"

#include <QString>

#include <array>

namespace qm {

// The main tabs, in the order of their pages.
enum class HomeTab { connections, fileManager, clipboard, mine };

inline constexpr std::array<HomeTab, 4> kHomeTabs{HomeTab::connections, HomeTab::fileManager, HomeTab::clipboard,
                                                  HomeTab::mine};

// The tab at a page index; `connections` for an index outside the table.
HomeTab homeTabAt(int index);
int homeTabIndex(HomeTab tab);

// The tab's label in the current locale.
QString homeTabLabel(HomeTab tab);

// "HomeTab." followed by the value's name.
QString homeTabText(HomeTab tab);

// The one action of the tab notifier.
struct SetHomeTabAction {
    HomeTab tab = HomeTab::connections;
};

// Mirrors the tab a home shell currently shows.
class HomeTabNotifier : public Notifier<HomeTab> {
public:
    explicit HomeTabNotifier(QObject* parent = nullptr) : Notifier<HomeTab>(HomeTab::connections, parent) {}

    void dispatch(const SetHomeTabAction& action) { setState(action.tab); }
};

}  // namespace qm
