/*
 * Derives each new desktop selection from the current one and passes it to update(). A change of
 * tab keeps the rest, while the other setters build a whole new state that keeps only the tab,
 * which clears whatever else was selected.
 */
#include "ui/shell/pc_ui_state.h"

#include <QHash>

namespace qm {

QString PCUIState::toString() const {
    const QString device = currentChatDevice ? currentChatDevice->toString() : QStringLiteral("null");
    // Printed as an address in hex, in line with the comparison of drives by identity.
    const QString drive = userPanInfo ? QStringLiteral("UserPanInfo@%1").arg(reinterpret_cast<quintptr>(userPanInfo.get()), 0, 16)
                                      : QStringLiteral("null");
    return QStringLiteral("PCUIState(currentChatDevice: ") + device + QStringLiteral(", userPanInfo: ") + drive +
           QStringLiteral(", isFileHelperSelected: ") + (isFileHelperSelected ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(", currentTab: ") + homeTabText(currentTab) + QStringLiteral(")");
}

size_t qHash(const PCUIState& state, size_t seed) {
    // Hashes the same parts that equality compares, so equal states get equal hashes.
    return qHashMulti(seed, state.currentChatDevice ? qHash(*state.currentChatDevice) : size_t{0},
                      reinterpret_cast<quintptr>(state.userPanInfo.get()), state.isFileHelperSelected,
                      static_cast<int>(state.currentTab));
}

void PCUIStateNotifier::setCurrentTab(HomeTab tab) {
    update([tab](PCUIState s) {
        s.currentTab = tab;
        return s;
    });
}

void PCUIStateNotifier::setCurrentChatDevice(const Device& device) {
    update([&device](const PCUIState& s) { return PCUIState{device, nullptr, false, s.currentTab}; });
}

void PCUIStateNotifier::setCurrentUserPan(UserPanInfoRef drive) {
    // The file helper is off even for a null drive, so nothing is selected then.
    update([&drive](const PCUIState& s) { return PCUIState{std::nullopt, std::move(drive), false, s.currentTab}; });
}

void PCUIStateNotifier::selectFileHelper() {
    update([](const PCUIState& s) { return PCUIState{std::nullopt, nullptr, true, s.currentTab}; });
}

}  // namespace qm
