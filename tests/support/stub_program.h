#pragma once

// Shell programs standing in for the desktop's tools in a test's PATH.
#include "support/saved_environment.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm::test {

// Writes `script` as an executable shell program at `path`.
inline void writeStubProgram(const QString& path, const QByteArray& script) {
    QFile program(path);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n" + script);
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// While it lives, the desktop names an application for every file, and its opener fails as one
// does when that application needs a terminal there is none of.
class FailingSystemOpener {
public:
    FailingSystemOpener() {
        writeStubProgram(bin_.filePath(QStringLiteral("xdg-mime")), "echo vim.desktop\n");
        writeStubProgram(bin_.filePath(QStringLiteral("xdg-open")), "echo 'x-terminal-emulator: not found' >&2\nexit 4\n");
        qputenv("PATH", bin_.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    }

private:
    static constexpr const char* kPath[] = {"PATH"};
    QTemporaryDir bin_;
    SavedEnvironment savedPath_{kPath};
};

}  // namespace qm::test
