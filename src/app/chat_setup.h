#pragma once

#include "core/lan/cross_file.h"
#include "core/lan/device.h"

#include <functional>
#include <vector>

class QWidget;

namespace qm {

class AppContainer;

// Where the chat screens lead outside themselves.
struct ChatNavigation {
    std::function<void(const std::vector<CrossFile>&)> openWebShare;
    std::function<void()> openSelectedFiles;
    std::function<void(const Device& peer)> openChatSettings;
};

// The conversation screen with one LAN device over the container's notifiers; none when the LAN
// layer is not available.
QWidget* makeLocalChatPage(AppContainer& container, const Device& peer, const ChatNavigation& navigation);

}  // namespace qm
