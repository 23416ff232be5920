#include "core/net/queued_file_writer.h"

#include <QString>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace qm {

struct QueuedFileWriter::State {
    int fd = -1;
    Options options;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;
    std::size_t queuedBytes = 0;
    std::function<void()> resume;  // set while the server waits for room
    std::optional<Status> ending;  // the body's outcome once the server is done with it
    std::function<void(Status)> done;
    std::optional<Error> writeError;
    std::uint64_t written = 0;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !queue.empty() || ending.has_value(); });
            if (queue.empty()) break;
            std::string chunk = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            const std::optional<Error> failure = writeError ? std::nullopt : writeAll(chunk);
            if (options.onProgress && !failure && !writeError) options.onProgress(written);
            lock.lock();
            if (failure) writeError = failure;
            queuedBytes -= chunk.size();
            if (resume && queuedBytes <= options.maxQueuedBytes / 2) {
                auto resumeNow = std::move(resume);
                resume = nullptr;
                lock.unlock();
                resumeNow();
                lock.lock();
            }
        }
        const Status bodyStatus = *ending;
        auto onDone = std::move(done);
        const std::optional<Error> failure = writeError;
        lock.unlock();
        const bool closed = ::close(fd) == 0;
        fd = -1;
        Status outcome;
        if (!bodyStatus.ok()) outcome = bodyStatus;
        else if (failure) outcome = *failure;
        else if (!closed) outcome = Error{QStringLiteral("Could not close the file: ") + QString::fromLocal8Bit(std::strerror(errno))};
        if (onDone) onDone(outcome);
    }

    std::optional<Error> writeAll(const std::string& chunk) {
        const char* data = chunk.data();
        std::size_t left = chunk.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Error{QStringLiteral("Could not write the file: ") + QString::fromLocal8Bit(std::strerror(errno))};
            data += n;
            left -= static_cast<std::size_t>(n);
            written += static_cast<std::uint64_t>(n);
        }
        return std::nullopt;
    }
};

QueuedFileWriter::QueuedFileWriter(int fd, Options options) : state_(std::make_shared<State>()) {
    state_->fd = fd;
    state_->options = std::move(options);
    // The thread owns the state it needs and ends once the body is finished.
    std::thread([state = state_] { state->run(); }).detach();
}

QueuedFileWriter::~QueuedFileWriter() {
    // Never finished (the request went away): end the thread and close the file.
    const std::lock_guard lock(state_->mutex);
    if (!state_->ending) {
        state_->ending = Status(Error{QStringLiteral("The body was abandoned")});
        state_->wake.notify_one();
    }
}

bool QueuedFileWriter::write(std::string_view chunk, std::function<void()> resume) {
    const std::lock_guard lock(state_->mutex);
    if (state_->ending) return true;
    state_->queue.emplace_back(chunk);
    state_->queuedBytes += chunk.size();
    state_->wake.notify_one();
    if (state_->queuedBytes < state_->options.maxQueuedBytes || state_->writeError) return true;
    state_->resume = std::move(resume);
    return false;
}

void QueuedFileWriter::finish(Status bodyStatus, std::function<void(Status)> done) {
    const std::lock_guard lock(state_->mutex);
    if (state_->ending) {
        if (done) done(Error{QStringLiteral("The body was already finished")});
        return;
    }
    if (!bodyStatus.ok()) {
        // Nothing more will be kept: drop what waits in the queue.
        for (const auto& chunk : state_->queue) state_->queuedBytes -= chunk.size();
        state_->queue.clear();
    }
    state_->resume = nullptr;
    state_->done = std::move(done);
    state_->ending = std::move(bodyStatus);
    state_->wake.notify_one();
}

}  // namespace qm
