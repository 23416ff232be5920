#pragma once

// What the machine is busy with while a benchmark runs: CPU seconds of threads and processes
// (from /proc), the load average, and busy-loop processes that stand for a busy desktop.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <memory>
#include <unistd.h>
#include <vector>

namespace qm::bench {

// User plus system CPU seconds in a /proc stat file; 0 when it cannot be read.
inline double cpuSecondsIn(const QString& statPath) {
    QFile file(statPath);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = file.readAll();
    // The command name may hold spaces: the fields are counted after its closing parenthesis.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// CPU seconds used so far by this process's threads named `name`.
inline double threadCpuSeconds(const QString& name) {
    double seconds = 0;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + u'/' + tid + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            seconds += cpuSecondsIn(tasks + u'/' + tid + QStringLiteral("/stat"));
    }
    return seconds;
}

// CPU seconds used so far by this process's main thread (the application thread).
inline double mainThreadCpuSeconds() { return cpuSecondsIn(QStringLiteral("/proc/self/task/%1/stat").arg(::getpid())); }

// How often this process's main thread has gone to sleep so far: each time, another thread's
// hand-off has to wake it again.
inline long long mainThreadSleeps() {
    QFile file(QStringLiteral("/proc/self/task/%1/status").arg(::getpid()));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return 0;
}

// CPU seconds used so far by the children of process `parent` (nginx's workers).
inline double childrenCpuSeconds(qint64 parent) {
    double seconds = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number) continue;
        const QString statPath = QStringLiteral("/proc/%1/stat").arg(pid);
        QFile file(statPath);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = file.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent) seconds += cpuSecondsIn(statPath);
    }
    return seconds;
}

// The three load averages, as /proc/loadavg gives them.
inline QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// Processes that each keep one CPU busy for as long as this lives.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i) {
            auto& loop = *loops_.emplace_back(std::make_unique<QProcess>());
            loop.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            loop.waitForStarted();
        }
    }
    ~BusyLoops() {
        for (const auto& loop : loops_) loop->kill();
        for (const auto& loop : loops_) loop->waitForFinished(5000);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};

}  // namespace qm::bench
