#pragma once

#include "core/foundation/logger.h"
#include "core/foundation/result.h"

#include <QString>

#include <functional>
#include <vector>

namespace qm {

// One asynchronous start-up step: it is handed a completion to call once with its outcome.
using StepDone = std::function<void(Status)>;
using AsyncStep = std::function<void(StepDone)>;

struct LoadingStep {
    QString name;
    AsyncStep run;         // a step not available in this build is left empty and skipped
    bool awaited = true;   // an awaited step must finish before the next starts
};

// Runs the steps in order. The next step starts when an awaited one has finished, or right after
// starting one that is not awaited. A failing awaited step ends the run: it is logged on `log`
// and the steps after it do not run. `finished` (optional) hears how the run ended.
void runLoadingSteps(std::vector<LoadingStep> steps, const Logger& log, std::function<void(Status)> finished = {});

// The loading that follows the desktop shell's first frame, as the other services provide it.
struct ShellLoading {
    AsyncStep fetchPanList;                   // not awaited
    AsyncStep fetchUserDevices;
    AsyncStep initDeviceSettings;
    AsyncStep initConversationHistory;
    AsyncStep initPendingSendList;
    AsyncStep checkAppUpdate;                 // not awaited; in the background on desktop
    AsyncStep requestNotificationPermission;
};

std::vector<LoadingStep> loadingStepsOf(const ShellLoading& loading);
// The mobile shell's order: `notificationSetUp` first, whose failure does not end the loading,
// then the loading without the permission request, which that set-up includes.
std::vector<LoadingStep> mobileLoadingStepsOf(const ShellLoading& loading, AsyncStep notificationSetUp);

}  // namespace qm
