#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <functional>

namespace qm {

// Work that must finish before the process ends (queued database writes, partly received
// files). A hook returns by `deadline`; whatever it has not done by then is lost.
using ExitHook = std::function<void(QDeadlineTimer deadline)>;

// How long an exit may take before the process ends regardless.
inline constexpr std::chrono::milliseconds kExitBudget{2000};

// Adds a hook; hooks run in the order they were registered. Safe from any thread.
void registerExitHook(const QString& name, ExitHook hook);

// Runs every registered hook once, each with the same deadline. A hook that throws is logged and
// the next one runs. Used by `exitApplication`.
void runExitHooks(QDeadlineTimer deadline);

// Ends the process with exit code 0: runs the hooks, writes the queued log lines, then exits
// without running destructors. If that takes longer than kExitBudget, the process ends anyway.
// Call on the application thread.
[[noreturn]] void exitApplication();

}  // namespace qm
