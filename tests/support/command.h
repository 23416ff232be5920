#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace qm::test {

struct CommandResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a command to its end with `input` on its standard input (known-answer checks against the
// openssl command and Debian's Python).
inline CommandResult runCommand(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                                int timeoutMs = 30000) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

}  // namespace qm::test
