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
#include <utility>
#include <unistd.h>

namespace qm {
namespace {

// The one thread that writes every received body to disk. Bodies take turns: each turn writes
// what one body has queued, so a small file behind a large one waits for one turn, not for the
// whole large file. A thread per body would cost more than writing a small file does.
class DiskThread {
public:
    static DiskThread& instance() {
        static DiskThread* const thread = new DiskThread();  // runs until the process ends
        return *thread;
    }

    void run(std::function<void()> turn) {
        {
            const std::lock_guard lock(mutex_);
            turns_.push_back(std::move(turn));
        }
        wake_.notify_one();
    }

private:
    DiskThread() {
        std::thread([this] { loop(); }).detach();
    }

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !turns_.empty(); });
            std::function<void()> turn = std::move(turns_.front());
            turns_.pop_front();
            lock.unlock();
            turn();
            turn = nullptr;  // what the turn holds is released outside the lock
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> turns_;
};

// Bytes written in one turn of a body before the next body gets its turn.
constexpr std::size_t kTurnBytes = 1024 * 1024;

}  // namespace

struct QueuedFileWriter::State : std::enable_shared_from_this<State> {
    int fd = -1;
    Options options;
    std::mutex mutex;
    std::deque<std::string> queue;
    std::size_t queuedBytes = 0;
    bool turnWaiting = false;      // a turn of this body is queued on the disk thread
    std::function<void()> resume;  // set while the server waits for room
    std::optional<Status> ending;  // the body's outcome once the server is done with it
    std::function<void(Status)> done;
    std::optional<Error> writeError;
    std::uint64_t written = 0;

    // With the lock held: makes sure a turn will look at this body.
    void wantTurn() {
        if (turnWaiting) return;
        turnWaiting = true;
        DiskThread::instance().run([self = shared_from_this()] { self->turn(); });
    }

    void turn() {
        std::unique_lock lock(mutex);
        std::size_t turnBytes = 0;
        while (!queue.empty() && turnBytes < kTurnBytes) {
            std::string chunk = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            const std::optional<Error> failure = writeError ? std::nullopt : writeAll(chunk);
            if (options.onProgress && !failure && !writeError) options.onProgress(written);
            lock.lock();
            if (failure) writeError = failure;
            queuedBytes -= chunk.size();
            turnBytes += chunk.size();
            if (resume && queuedBytes <= options.maxQueuedBytes / 2) {
                auto resumeNow = std::move(resume);
                resume = nullptr;
                lock.unlock();
                resumeNow();
                lock.lock();
            }
        }
        turnWaiting = false;
        if (!queue.empty()) return wantTurn();  // the others first, then the rest of this body
        if (!ending || fd < 0) return;

        const Status bodyStatus = *ending;
        auto onDone = std::move(done);
        done = nullptr;
        const std::optional<Error> failure = writeError;
        const int descriptor = std::exchange(fd, -1);
        lock.unlock();
        const Status outcome = close(descriptor, bodyStatus, failure);
        if (onDone) onDone(outcome);
    }

    // Ends the body for writing it whole on the calling thread; false while a turn on the disk
    // thread may still touch the file.
    bool claimWhole() {
        const std::lock_guard lock(mutex);
        if (ending || turnWaiting || !queue.empty() || fd < 0) return false;
        ending = Status();
        return true;
    }

    // Closes the body's file, taken out of `fd`; the body's outcome.
    static Status close(int descriptor, const Status& bodyStatus, const std::optional<Error>& failure) {
        const bool closed = ::close(descriptor) == 0;
        if (!bodyStatus.ok()) return bodyStatus;
        if (failure) return *failure;
        if (!closed) return Error{QStringLiteral("Could not close the file: ") + QString::fromLocal8Bit(std::strerror(errno))};
        return Status();
    }

    std::optional<Error> writeAll(std::string_view chunk) {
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
}

QueuedFileWriter::~QueuedFileWriter() {
    // Never finished (the request went away): close the file on the disk thread.
    const std::lock_guard lock(state_->mutex);
    if (!state_->ending) {
        state_->ending = Status(Error{QStringLiteral("The body was abandoned")});
        state_->wantTurn();
    }
}

bool QueuedFileWriter::write(std::string_view chunk, std::function<void()> resume) {
    const std::lock_guard lock(state_->mutex);
    if (state_->ending) return true;
    state_->queue.emplace_back(chunk);
    state_->queuedBytes += chunk.size();
    state_->wantTurn();
    if (state_->queuedBytes < state_->options.maxQueuedBytes || state_->writeError) return true;
    state_->resume = std::move(resume);
    return false;
}

void QueuedFileWriter::writeWhole(std::string_view body, std::function<void(Status)> done) {
    if (!state_->claimWhole()) return BodySink::writeWhole(body, std::move(done));
    const std::optional<Error> failure = state_->writeAll(body);
    if (!failure && state_->options.onProgress) state_->options.onProgress(state_->written);
    const Status outcome = State::close(std::exchange(state_->fd, -1), Status(), failure);
    if (done) done(outcome);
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
    state_->wantTurn();
}

}  // namespace qm
