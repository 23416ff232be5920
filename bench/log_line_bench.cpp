// What a log line costs the thread that logs it: records go through the root logger into the
// daily log file as in the program, in a temporary home. Two runs: lines spaced 400 us apart, as
// a receiver logs about one line per small file (the writer thread has gone idle before each
// line comes), and a burst of lines back to back. Prints the mean and the 99th percentile of the
// time inside the logging call, the load average, and how many lines reached the file.
//
//   log_line_bench [spaced lines] [burst lines]   (defaults 5000, 100000)
#include "core/foundation/log_line.h"
#include "core/foundation/logger.h"
#include "core/foundation/logger_manager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void waitUntil(Clock::time_point when) {
    while (Clock::now() < when) {
    }
}

// Logs `count` records, each `spacing` after the one before; prints the time spent in the call.
void run(const char* name, int count, std::chrono::microseconds spacing) {
    const qm::Logger log(QStringLiteral("ReceiveController"));
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(count));
    auto next = Clock::now();
    for (int i = 0; i < count; ++i) {
        waitUntil(next);
        const QString message = QStringLiteral("Saved photo-%1.jpg.").arg(i);
        const auto start = Clock::now();
        log.info(message);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        next = Clock::now() + spacing;
    }
    double sum = 0;
    for (const double m : micros) sum += m;
    std::sort(micros.begin(), micros.end());
    const double p99 = micros[static_cast<std::size_t>(static_cast<double>(micros.size() - 1) * 0.99)];
    std::printf("%-28s %7d lines: %6.2f us per line (99th percentile %6.2f us); load average %s\n", name, count,
                sum / static_cast<double>(count), p99, loadAverage().c_str());
}

int countLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(file.readAll().count('\n'));
}

}  // namespace

int main(int argc, char** argv) {
    const int spaced = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int burst = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "failed: no temporary folder\n");
        return 1;
    }
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    QCoreApplication app(argc, argv);

    qm::LoggerManager& logs = qm::LoggerManager::instance();
    if (const qm::Status made = logs.init(); !made.ok()) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(made.error().message));
        return 1;
    }
    logs.attachToRoot();
    std::printf("log_line_bench: records through the root logger into %s\n", qPrintable(logs.logFile()));
    run("one line every 400 us", spaced, std::chrono::microseconds(400));
    run("lines back to back", burst, std::chrono::microseconds(0));
    logs.close();
    std::printf("lines in the file: %d of %d (a burst beyond the queue drops its oldest lines)\n",
                countLines(logs.logFile()), spaced + burst);
    return 0;
}
