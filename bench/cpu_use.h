#pragma once

// What the machine is busy with while a benchmark runs: CPU seconds of threads and processes
// (from /proc), the load average, and busy-loop processes that stand for a busy desktop.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>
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

// One thread's CPU seconds and context switches so far: each voluntary switch is a sleep that
// another thread's hand-off (or the network) had to end.
struct ThreadUse {
    QString name;
    double cpuSeconds = 0;
    long long voluntary = 0;
    long long involuntary = 0;
};

// Every thread of this process by name ("application" for the main thread), threads of one name
// added up.
inline std::map<QString, ThreadUse> threadUses() {
    std::map<QString, ThreadUse> uses;
    const QString tasks = QStringLiteral("/proc/self/task");
    const QString mainId = QString::number(::getpid());
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString task = tasks + u'/' + tid;
        QFile comm(task + QStringLiteral("/comm"));
        QFile status(task + QStringLiteral("/status"));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) continue;  // ended meanwhile
        const QString name = tid == mainId ? QStringLiteral("application") : QString::fromUtf8(comm.readAll()).trimmed();
        ThreadUse& use = uses[name];
        use.name = name;
        use.cpuSeconds += cpuSecondsIn(task + QStringLiteral("/stat"));
        for (const QByteArray& line : status.readAll().split('\n')) {
            const long long value = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            if (line.startsWith("voluntary_ctxt_switches:")) use.voluntary += value;
            else if (line.startsWith("nonvoluntary_ctxt_switches:")) use.involuntary += value;
        }
    }
    return uses;
}

// What each thread used between two `threadUses`, per unit of work (a file): one line per thread
// that used any, "name: CPU us, switches voluntary+involuntary".
inline QString threadUsesPer(const std::map<QString, ThreadUse>& before, const std::map<QString, ThreadUse>& after,
                             double units) {
    QStringList lines;
    for (const auto& [name, use] : after) {
        const auto earlier = before.find(name);
        const ThreadUse zero;
        const ThreadUse& from = earlier == before.end() ? zero : earlier->second;
        const double cpu = (use.cpuSeconds - from.cpuSeconds) * 1e6 / units;
        const double voluntary = static_cast<double>(use.voluntary - from.voluntary) / units;
        const double involuntary = static_cast<double>(use.involuntary - from.involuntary) / units;
        if (cpu <= 0 && voluntary <= 0 && involuntary <= 0) continue;
        lines << QStringLiteral("%1: %2 us, switches %3+%4").arg(name).arg(cpu, 0, 'f', 0).arg(voluntary, 0, 'f', 2).arg(involuntary, 0, 'f', 2);
    }
    return lines.join(QStringLiteral("; "));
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
