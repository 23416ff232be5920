#pragma once

#include "core/foundation/device_info.h"
#include "core/foundation/result.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace qm {

class AppContainer;
class DesktopWindow;
class PersistenceService;

// Opens the daily log and sets its level from the arguments; runs before the settings store
// opens, so that what goes wrong there reaches the log file.
void startLogging(const QStringList& arguments);

// The first step, before the first frame: the default save folder,
// and on desktop systems the single-instance check (a second start ends here with exit code 0)
// and the window with its tray, placement, launch at login and copy-file shortcut. Yields the
// start value of the sleep flag, which is always false.
bool preInit(PersistenceService& store, const QStringList& arguments, DesktopWindow& desktop);

// This machine's description, made once per process over the stored device id (a new id is made
// and stored on the first start).
Result<DeviceInfoResult> getDeviceInfo(PersistenceService& store);

// The LAN steps of the second step. An empty one is a service this build does not have yet.
struct PostInitSteps {
    // Reports the outcome of the server's start, which began before the window was built.
    std::function<void(std::function<void(Status)> done)> serverStarted;
    // Starts the multicast listener, which then runs for the life of the process; an error when
    // it fails at once.
    std::function<Status()> startMulticastListener;
};

// The second step, started after the first frame and awaited by nobody: the messaging channel,
// the server's outcome (a failure is shown in a snack bar over `context`), then the multicast
// listener.
void postInit(AppContainer& container, QWidget* context, PostInitSteps steps);

// Shows on `context` what the start had to do on its own (a damaged history or secrets file), once
// the database has opened and the secrets are read: either may have had to start anew.
void tellStartNotices(AppContainer& container, QWidget* context);

}  // namespace qm
