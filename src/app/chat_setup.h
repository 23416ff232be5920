#pragma once

#include "core/lan/cross_file.h"
#include "core/foundation/device.h"
#include "core/foundation/result.h"

#include <functional>
#include <vector>

class QWidget;

namespace qm {

class AppContainer;
class DeviceListServices;
class DirectMessageSender;
class NearbyDevicesNotifier;
class ShellNavigator;
struct ChatInputServices;
struct ChatMessageServices;
struct ChatSettingServices;

// Where the chat screens lead outside themselves.
struct ChatNavigation {
    std::function<ShellNavigator*()> navigator;  // null while the home shell is not there
    std::function<void(const std::vector<CrossFile>&)> openWebShare;
    std::function<void()> openSelectedFiles;
    std::function<void(const Device& peer)> openChatSettings;
    std::function<void()> openLogin;
};

// The conversation views' services over the container's notifiers; an error when the LAN layer is
// not available.
Result<ChatMessageServices> chatMessageServices(AppContainer& container, const ChatNavigation& navigation);

// The conversation screen with one LAN device; `messages` must outlive it.
QWidget* makeLocalChatPage(AppContainer& container, const Device& peer, const ChatNavigation& navigation,
                           const ChatMessageServices& messages);

// The input bar's services of the chat screens.
ChatInputServices chatInputServices(AppContainer& container, const ChatNavigation& navigation,
                                    DirectMessageSender& sender, const NearbyDevicesNotifier& nearby);

// The chat settings screen of a LAN peer, over the device list's clipboard flags; none when the LAN
// layer is not available.
QWidget* makeChatSettingPage(AppContainer& container, const Device& peer, const ChatNavigation& navigation,
                             DeviceListServices& devices);

}  // namespace qm
