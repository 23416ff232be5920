/*
 * Converts home tabs to and from page indexes and gives their labels and fixed names. An index is
 * the enumerator's own value, so the enum, kHomeTabs and the order of the pages must agree.
 */
#include "ui/shell/home_tab.h"

#include "core/i18n/translations.h"

namespace qm {

HomeTab homeTabAt(int index) {
    // With four tabs, both -1 and 4 give connections.
    if (index < 0 || index >= static_cast<int>(kHomeTabs.size())) return HomeTab::connections;
    return kHomeTabs[static_cast<size_t>(index)];
}

int homeTabIndex(HomeTab tab) { return static_cast<int>(tab); }

QString homeTabLabel(HomeTab tab) {
    switch (tab) {
        case HomeTab::connections: return t().general.connections();
        case HomeTab::fileManager: return t().general.fileManager();
        case HomeTab::clipboard: return t().general.clipboard();
        case HomeTab::mine: return t().general.mine();
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QString homeTabText(HomeTab tab) {
    switch (tab) {
        case HomeTab::connections: return QStringLiteral("HomeTab.connections");
        case HomeTab::fileManager: return QStringLiteral("HomeTab.fileManager");
        case HomeTab::clipboard: return QStringLiteral("HomeTab.clipboard");
        case HomeTab::mine: return QStringLiteral("HomeTab.mine");
    }
    return {};
}

}  // namespace qm
