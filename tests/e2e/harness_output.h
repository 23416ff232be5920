#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// What the end-to-end harnesses share: their lines on standard output, flushed at once so that
// the scripts can wait for them, and their "--name value" arguments.
namespace qm::harness {

inline void print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

inline QString argument(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

}  // namespace qm::harness
