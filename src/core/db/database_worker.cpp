/*
 * Runs posted tasks on one thread that sleeps until there is work or a stop; the mutex guards the
 * queue and both flags, and is let go while a task runs so that others can post.
 */
#include "core/db/database_worker.h"

namespace qm {

// The thread is the last member, so the state it uses exists before it starts.
DatabaseWorker::DatabaseWorker() : thread_([this] { run(); }) {}

DatabaseWorker::~DatabaseWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void DatabaseWorker::post(Task task) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

bool DatabaseWorker::drain(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the last task may still be running.
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && !busy_; });
}

void DatabaseWorker::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        Task task = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        task();
        task = nullptr;  // what the task holds may post again: released outside the lock
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

}  // namespace qm
