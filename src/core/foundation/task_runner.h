#pragma once

#include "core/foundation/logger.h"
#include "core/foundation/thread_bridge.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// The completion handle a job gets: call it once with the job's result, from any thread. A job
// that drops every copy without calling it counts as failed, and its slot goes to the next job.
template <typename T>
class JobDone {
public:
    using Deliver = std::function<void(std::optional<T>)>;

    explicit JobDone(Deliver deliver) : once_(std::make_shared<Once>(std::move(deliver))) {}

    void operator()(T result) const { once_->fire(std::move(result)); }

private:
    struct Once {
        explicit Once(Deliver deliver) : deliver(std::move(deliver)) {}
        ~Once() {
            if (!fired.exchange(true)) deliver(std::nullopt);
        }
        void fire(T result) {
            if (!fired.exchange(true)) deliver(std::move(result));
        }
        Deliver deliver;
        std::atomic<bool> fired{false};
    };
    std::shared_ptr<Once> once_;
};

// Runs asynchronous jobs with at most `limit` in flight and hands each result to `onResult` as
// it finishes (completion order). `onClosed` is called once when the result stream ends: after
// the last job of a runner built with jobs, or when a worker ends after `stop`. Results of jobs
// that finish after the close are dropped. Lives on the application thread; results are always
// delivered there, later, never from inside the job's start.
//
//   TaskRunner<std::optional<Device>> scan(std::move(probes), onDevice, onScanDone);
template <typename T>
class TaskRunner {
public:
    using Job = std::function<void(JobDone<T>)>;
    static constexpr int kDefaultLimit = 50;

    TaskRunner(std::vector<Job> jobs, std::function<void(T)> onResult, std::function<void()> onClosed,
               int limit = kDefaultLimit)
        : core_(std::make_shared<Core>(std::move(jobs), std::move(onResult), std::move(onClosed), limit)) {
        core_->startWorkers();
    }
    // Results still on their way are dropped, and `onClosed` is not called.
    ~TaskRunner() { core_->closed = true; }
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // Queued jobs still run; the stream closes when the first worker runs out of jobs, or at once
    // when no worker is running.
    void stop() { core_->stop(); }

    bool isClosed() const { return core_->closed; }
    int running() const { return core_->running; }

private:
    struct Core : std::enable_shared_from_this<Core> {
        Core(std::vector<Job> jobs, std::function<void(T)> onResult, std::function<void()> onClosed, int limit)
            : queue(std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end())),
              limit(limit),
              stayAlive(jobs.empty()),
              onResult(std::move(onResult)),
              onClosed(std::move(onClosed)) {}

        void startWorkers() {
            while (!queue.empty() && running < limit && !closed) {
                ++running;
                takeNext();
            }
        }

        void takeNext() {
            if (queue.empty()) {
                workerEnded();
                return;
            }
            Job job = std::move(queue.front());
            queue.pop_front();
            std::weak_ptr<Core> weak = this->shared_from_this();
            try {
                job(JobDone<T>([weak](std::optional<T> result) {
                    postToApp([weak, result = std::move(result)]() mutable {
                        if (const auto core = weak.lock()) core->finished(std::move(result));
                    });
                }));
            } catch (const std::exception& error) {
                log().warning(QStringLiteral("A job failed to start"), QString::fromLocal8Bit(error.what()));
            } catch (...) {
                log().warning(QStringLiteral("A job failed to start"));
            }
        }

        void finished(std::optional<T> result) {
            const auto keepAlive = this->shared_from_this();  // onResult may destroy the runner
            if (closed) {
                --running;
                return;
            }
            if (result) onResult(std::move(*result));
            else log().warning(QStringLiteral("A job failed without a result; its slot goes to the next job"));
            if (closed) {
                --running;
                return;
            }
            takeNext();
        }

        void workerEnded() {
            const bool last = running == 1;
            --running;
            if (stopped || (last && !stayAlive)) close();
        }

        void stop() {
            stopped = true;
            if (running == 0) close();
        }

        void close() {
            if (closed) return;
            closed = true;
            if (onClosed) onClosed();
        }

        static const Logger& log() {
            static const Logger logger(QStringLiteral("TaskRunner"));
            return logger;
        }

        std::deque<Job> queue;
        const int limit;
        const bool stayAlive;
        std::function<void(T)> onResult;
        std::function<void()> onClosed;
        int running = 0;
        bool stopped = false;
        bool closed = false;
    };

    std::shared_ptr<Core> core_;
};

}  // namespace qm
