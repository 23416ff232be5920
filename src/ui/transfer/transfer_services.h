#pragma once

#include "core/foundation/notifier.h"
#include "core/foundation/device.h"

#include <QDBusConnection>

#include <functional>

namespace qm {

class ProgressNotifier;
class SendNotifier;
class ServerNotifier;
class ShellNavigator;

// What the send and progress screens read and call. Every member lives on the application thread
// and outlives the screens.
struct TransferServices {
    ServerNotifier* server = nullptr;  // the LAN server with its receive session
    SendNotifier* sender = nullptr;    // the outgoing sessions
    ProgressNotifier* progress = nullptr;
    const Notifier<Device>* ownDevice = nullptr;  // this device as the LAN sees it
    ShellNavigator* navigator = nullptr;          // the screens pop themselves from it
    std::function<qint64()> now;                  // milliseconds since the epoch; the wall clock when empty
    std::function<QDBusConnection()> displayBus;  // where the display is kept awake; the session bus when empty
    std::function<void(const QString&)> openPath;  // opens a file or folder; the desktop's handler when empty
};

}  // namespace qm
