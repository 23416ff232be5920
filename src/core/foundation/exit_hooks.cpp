#include "core/foundation/exit_hooks.h"

#include "core/foundation/logger.h"
#include "core/foundation/logger_manager.h"

#include <QThread>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace qm {
namespace {

const Logger exitHooksLog(QStringLiteral("ExitHooks"));

// Part of the budget kept for writing the log after the hooks.
constexpr std::chrono::milliseconds kLogReserve{300};

struct NamedHook {
    QString name;
    ExitHook hook;
};

std::mutex hooksMutex;
std::vector<NamedHook>& hooks() {
    static std::vector<NamedHook> registered;
    return registered;
}

std::atomic<bool> exiting{false};

}  // namespace

void registerExitHook(const QString& name, ExitHook hook) {
    const std::lock_guard lock(hooksMutex);
    hooks().push_back({name, std::move(hook)});
}

void runExitHooks(QDeadlineTimer deadline) {
    std::vector<NamedHook> toRun;
    {
        const std::lock_guard lock(hooksMutex);
        toRun = hooks();
    }
    for (const NamedHook& entry : toRun) {
        if (deadline.hasExpired()) {
            exitHooksLog.warning(QStringLiteral("Exit hook %1 skipped: no time left").arg(entry.name));
            continue;
        }
        try {
            entry.hook(deadline);
        } catch (const std::exception& error) {
            exitHooksLog.warning(QStringLiteral("Exit hook %1 failed").arg(entry.name), QString::fromLocal8Bit(error.what()));
        } catch (...) {
            exitHooksLog.warning(QStringLiteral("Exit hook %1 failed").arg(entry.name));
        }
    }
}

void exitApplication() {
    if (exiting.exchange(true)) {
        // Another exit is under way; it ends the process.
        for (;;) QThread::sleep(1);
    }
    std::thread([] {
        std::this_thread::sleep_for(kExitBudget);
        std::_Exit(0);
    }).detach();
    // Peers and the user reading the log see the end as a departure, not as a crash.
    exitHooksLog.info(QStringLiteral("The program is leaving: closing its transfers, database and log"));
    runExitHooks(QDeadlineTimer(kExitBudget - kLogReserve));
    LoggerManager::instance().close();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace qm
