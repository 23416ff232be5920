#pragma once

#include "core/foundation/device_info.h"
#include "core/foundation/result.h"

#include <QStringList>

namespace qm {

class AppContainer;
class MainWindow;
class PersistenceService;

// The first step, before the first frame: the daily log and its level, the default save folder,
// and on desktop systems the single-instance check (a second start ends here with exit code 0)
// and the window. Yields the start value of the sleep flag, which is always false.
bool preInit(PersistenceService& store, const QStringList& arguments, MainWindow& window);

// This machine's description, made once per process over the stored device id (a new id is made
// and stored on the first start).
Result<DeviceInfoResult> getDeviceInfo(PersistenceService& store);

// The second step, started after the first frame and awaited by nobody.
void postInit(AppContainer& container);

}  // namespace qm
