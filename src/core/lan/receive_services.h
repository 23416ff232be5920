#pragma once

#include "core/foundation/device_info.h"
#include "core/foundation/device.h"
#include "core/net/security_context.h"
#include "core/settings/settings_state.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace qm {

class CloudDevicesNotifier;
class ImFileMsgProvider;
class ImMsgProvider;
class MessageRoutes;
class NearbyDevicesNotifier;
class ProgressNotifier;
class ReceiveHistoryNotifier;
class ReceiveScreens;
class UserProvider;
class WindowControl;

// An accepted session whose sender moves no byte for this long ends as failed, so that one offer
// whose files never come does not hold the one receive session from every other sender for
// long. A sender goes from one file to the next at once, and its own uploads give up after a
// minute without a byte; the progress screen's text names this time.
inline constexpr std::chrono::seconds kSenderIdleLimit{30};

// What the server and its receive routes read and call besides the server state. Every member
// is used on the application thread.
struct ReceiveServices {
    std::function<SettingsState()> settings;
    std::function<DeviceInfoResult()> deviceInfo;  // with the settings' type and model applied
    std::function<QStringList()> localIps;         // ranked, best first
    // Calls `changed` after every change of what `deviceInfo` or `localIps` answer, until `context`
    // goes. Where it is given, /info is answered on the server thread from what they answered
    // last; where not, on the application thread.
    std::function<void(QObject* context, std::function<void()> changed)> watchDeviceCard;
    std::function<StoredSecurityContext()> securityContext;
    std::function<QString()> randomAlias;
    std::function<void(const QString&)> discoveryLog;
    // Tells the sender of a receive session that the receiver gave it up; nobody waits for it.
    std::function<void(const Device& sender, const QString& sessionId)> notifySenderCancel;
    // Cancels the own send session whose peer session id this is when the request comes from its
    // target and it is sending; false when there is none.
    std::function<bool(const QString& remoteSessionId, const QString& peerAddress)> cancelSendSessionByReceiver;
    // One line for the user wherever the window is, such as a toast.
    std::function<void(const QString& text)> tellUser;
    std::chrono::milliseconds senderIdleLimit = kSenderIdleLimit;  // shorter only in tests

    ProgressNotifier* progress = nullptr;
    ReceiveHistoryNotifier* receiveHistory = nullptr;
    NearbyDevicesNotifier* nearbyDevices = nullptr;
    MessageRoutes* messageRoutes = nullptr;  // installed with the receive routes when given
    ReceiveScreens* screens = nullptr;
    WindowControl* window = nullptr;
    const UserProvider* user = nullptr;
    const CloudDevicesNotifier* cloudDevices = nullptr;
    ImFileMsgProvider* fileMessages = nullptr;
    ImMsgProvider* messages = nullptr;
};

}  // namespace qm
