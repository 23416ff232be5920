/*
 * Turns the loading services into ordered step lists and runs such a list as a chain of callbacks,
 * without blocking a thread. Each awaited step's completion calls next() again, until the list is
 * used up or a step fails.
 */
#include "ui/shell/loading_steps.h"

#include <memory>
#include <utility>

namespace qm {
namespace {

// The state of one run. No one else owns it: the completion given to an awaited step holds a
// shared pointer, which keeps the run alive while that step is pending.
struct Run : std::enable_shared_from_this<Run> {
    Run(std::vector<LoadingStep> steps, const Logger& log, std::function<void(Status)> finished)
        : steps(std::move(steps)), log(log), finished(std::move(finished)) {}

    void next() {
        while (index < steps.size() && !steps[index].run) ++index;
        if (index == steps.size()) {
            end(Status{});
            return;
        }
        // The index moves on before the step runs, because a step may complete at once and
        // re-enter next().
        const LoadingStep& step = steps[index++];
        if (!step.awaited) {
            // The outcome is dropped, so a failure here neither is logged by the run nor stops it.
            step.run([](const Status&) {});
            next();
            return;
        }
        auto self = shared_from_this();
        auto called = std::make_shared<bool>(false);
        step.run([self, called, name = step.name](Status status) {
            // A second call of the same completion would advance the chain twice, so it is
            // ignored.
            if (*called) return;
            *called = true;
            if (!status.ok()) {
                self->log.warning(name + QStringLiteral(" failed; the loading ends here"), status.error().message);
                self->end(std::move(status));
                return;
            }
            self->next();
        });
    }

    void end(Status status) {
        // The callback is emptied before it is invoked, so it can run only once.
        if (finished) std::exchange(finished, {})(std::move(status));
    }

    std::vector<LoadingStep> steps;
    size_t index = 0;
    Logger log;
    std::function<void(Status)> finished;
};

}  // namespace

void runLoadingSteps(std::vector<LoadingStep> steps, const Logger& log, std::function<void(Status)> finished) {
    std::make_shared<Run>(std::move(steps), log, std::move(finished))->next();
}

std::vector<LoadingStep> loadingStepsOf(const ShellLoading& loading) {
    // The empty set-up step is skipped by next(), which leaves the permission request as the only
    // notification step, at the end.
    std::vector<LoadingStep> steps = mobileLoadingStepsOf(loading, {});
    steps.push_back({QStringLiteral("requestNotificationPermission"), loading.requestNotificationPermission, true});
    return steps;
}

std::vector<LoadingStep> mobileLoadingStepsOf(const ShellLoading& loading, AsyncStep notificationSetUp) {
    return {
        {QStringLiteral("notificationSetUp"), std::move(notificationSetUp), true},
        {QStringLiteral("fetchPanList"), loading.fetchPanList, false},
        {QStringLiteral("fetchUserDevices"), loading.fetchUserDevices, true},
        {QStringLiteral("DeviceSettingNotifier.initHistory"), loading.initDeviceSettings, true},
        {QStringLiteral("UnifyMessageProvider.initHistory"), loading.initConversationHistory, true},
        {QStringLiteral("initDataFromLocal"), loading.initPendingSendList, true},
        {QStringLiteral("checkAppUpdate"), loading.checkAppUpdate, false},
    };
}

}  // namespace qm
