#pragma once

#include "quick_mode.h"
#include "core/foundation/future.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace qm::bench {

// Waits, running the event loop, for the value of a future.
template <typename T>
T wait(const Future<T>& future) {
    QEventLoop loop;
    std::optional<T> value;
    future.then(&loop, [&](T result) {
        value = std::move(result);
        loop.quit();
    });
    if (!value) loop.exec();
    return std::move(*value);
}

// The resident memory of process `pid` (this process by default) in KiB, as its status file
// tells it; 0 once the process is gone.
inline qint64 residentKib(qint64 pid = 0) {
    std::ifstream status(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

// Ends the benchmark with a message when a step failed.
inline void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

// A port of 127.0.0.1 that nobody listens on right now.
inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A file of `size` bytes that do not compress.
inline void writeFile(const QString& path, qint64 size) {
    QFile out(path);
    check(out.open(QIODevice::WriteOnly), "write a source file");
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    for (qint64 left = size; left > 0; left -= block.size())
        check(out.write(block.constData(), std::min<qint64>(left, block.size())) > 0, "write a source file");
}

}  // namespace qm::bench
