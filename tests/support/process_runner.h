#pragma once

#include "support/event_loop.h"

#include <QProcess>
#include <QStringList>

namespace qm::test {

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end while the application's event loop keeps turning, so that servers
// whose handlers run on this thread can answer it.
inline ProcessResult runProcess(const QString& program, const QStringList& arguments, int timeoutMs = 20000) {
    QProcess process;
    process.start(program, arguments);
    process.waitForStarted();
    processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

}  // namespace qm::test
