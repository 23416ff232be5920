#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qm {

// The database thread: runs posted tasks one at a time, in the order posted. Destroying it runs
// what is still queued, then the thread ends.
class DatabaseWorker {
public:
    using Task = std::function<void()>;

    DatabaseWorker();
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    void post(Task task);
    // Blocks until every task posted so far has run, or the time passes; true when idle.
    bool drain(std::chrono::milliseconds timeout);
    std::thread::id threadId() const { return thread_.get_id(); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Task> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qm
