// What one hand-off between two threads costs on this machine: a message goes to a thread that
// waits in poll() on an eventfd, which answers the same way. Each side first works for a while,
// so the other one has gone idle when the message arrives, as happens between the threads of a
// transfer. Printed per round trip, without the work, with the threads on any CPUs and on one.
//
//   thread_handoff_bench        (on a quiet machine: busy CPUs never go idle and wake at once)
#include "quick_mode.h"

#include <sched.h>
#include <sys/eventfd.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

void work(std::chrono::microseconds duration) {
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
    }
}

void signal(int fd) {
    const std::uint64_t one = 1;
    if (::write(fd, &one, sizeof one) != sizeof one) std::perror("write");
}

void await(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    ::poll(&waiting, 1, -1);
    std::uint64_t value = 0;
    if (::read(fd, &value, sizeof value) != sizeof value) std::perror("read");
}

void pinToFirstAllowedCpu() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        return;
    }
}

// Microseconds per round trip beyond the work itself.
double roundTrip(std::chrono::microseconds workTime, bool oneCpu) {
    const int kRounds = qm::bench::sized(4000, 100);
    const int there = ::eventfd(0, EFD_CLOEXEC);
    const int back = ::eventfd(0, EFD_CLOEXEC);
    std::thread partner([&] {
        if (oneCpu) pinToFirstAllowedCpu();
        for (int i = 0; i < kRounds; ++i) {
            await(there);
            work(workTime);
            signal(back);
        }
    });
    const cpu_set_t before = [] {
        cpu_set_t set;
        sched_getaffinity(0, sizeof set, &set);
        return set;
    }();
    if (oneCpu) pinToFirstAllowedCpu();
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        work(workTime);
        signal(there);
        await(back);
    }
    const auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    partner.join();
    sched_setaffinity(0, sizeof before, &before);
    ::close(there);
    ::close(back);
    return elapsed / kRounds - 2.0 * static_cast<double>(workTime.count());
}

}  // namespace

int main() {
    std::printf("thread hand-off: microseconds per round trip (two hand-offs), beyond the work\n");
    std::printf("%-28s %12s %12s\n", "work on each side", "any CPUs", "one CPU");
    for (const int micros : {0, 20, 100, 300}) {
        const std::chrono::microseconds workTime(micros);
        std::printf("%-28s %12.1f %12.1f\n", (std::to_string(micros) + " us").c_str(), roundTrip(workTime, false),
                    roundTrip(workTime, true));
    }
    return 0;
}
