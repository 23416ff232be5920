#include "core/net/queued_file_writer.h"

#include "core/net/chunk_pool.h"
#include "core/net/file_write.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>
#include <pthread.h>

namespace qm {
namespace {

// Bytes written in one turn of a body before the next body gets its turn.
constexpr std::size_t kWriteTurnBytes = 1024 * 1024;

// Bodies made and not yet closed, across every writer.
std::atomic<int> openBodies{0};

}  // namespace

struct QueuedFileWriter::State : std::enable_shared_from_this<State> {
    Opener open;
    int fd = -1;
    bool opened = false;  // the opener has run or was skipped, or the file came open
    bool closed = false;
    Options options;
    std::mutex mutex;
    ChunkQueue queue;
    std::size_t queuedBytes = 0;
    bool turnWaiting = false;      // a turn of this body is queued on the disk thread
    std::function<void()> resume;  // set while the server waits for room
    std::optional<Status> ending;  // the body's outcome once the server is done with it
    std::function<void(Status)> done;
    std::optional<Error> writeError;
    std::uint64_t written = 0;
    std::uint64_t taken = 0;  // bytes the server has handed over

    // With the lock held: counts `size` more bytes of the body; false, and the body failed, when
    // they would pass its limit.
    bool take(std::size_t size) {
        taken += size;
        if (!options.maxBodyBytes || taken <= *options.maxBodyBytes) return true;
        fail(Error{QStringLiteral("The body is longer than the %1 bytes expected").arg(*options.maxBodyBytes)});
        return false;
    }

    // With the lock held: makes sure a turn will look at this body.
    void wantTurn();

    // With the lock held, after a chunk was queued: whether the server may read on.
    SinkRoom roomAfterQueueing(const std::function<void()>& resumeReading) {
        wantTurn();
        if (queuedBytes < options.maxQueuedBytes) return SinkRoom::more;
        resume = resumeReading;
        return SinkRoom::full;
    }

    void turn() {
        std::unique_lock lock(mutex);
        if (!opened) openFile(lock);
        std::size_t turnBytes = 0;
        while (!queue.empty() && turnBytes < kWriteTurnBytes) {
            PooledChunk chunk = queue.pop();
            lock.unlock();
            const std::optional<Error> failure = writeAllTo(fd, chunk.bytes(), written);
            if (options.onProgress && !failure) options.onProgress(written);
            lock.lock();
            queuedBytes -= chunk.size();
            turnBytes += chunk.size();
            if (failure) fail(*failure);
            resumeIfRoom(lock);
        }
        turnWaiting = false;
        if (!queue.empty()) return wantTurn();  // the others first, then the rest of this body
        if (!ending || closed) return;

        closed = true;
        openBodies.fetch_sub(1, std::memory_order_relaxed);
        const Status bodyStatus = *ending;
        auto onDone = std::move(done);
        done = nullptr;
        const std::optional<Error> failure = writeError;
        const int descriptor = std::exchange(fd, -1);
        lock.unlock();
        const Status outcome = close(descriptor, bodyStatus, failure);
        if (onDone) onDone(outcome);
    }

    // With the lock held, on the disk thread: makes the file, unless the body already ended badly.
    void openFile(std::unique_lock<std::mutex>& lock) {
        opened = true;
        if (ending && !ending->ok()) return;
        lock.unlock();
        Result<int> made = open();
        lock.lock();
        if (made) fd = *made;
        else fail(made.error());
        resumeIfRoom(lock);
    }

    // With the lock held: nothing more of this body is written; the server learns it from its next write.
    void fail(Error error) {
        writeError = std::move(error);
        queue.clear();
        queuedBytes = 0;
    }

    void resumeIfRoom(std::unique_lock<std::mutex>& lock) {
        if (!resume || (!writeError && queuedBytes > options.maxQueuedBytes / 2)) return;
        auto resumeNow = std::move(resume);
        resume = nullptr;
        lock.unlock();
        resumeNow();
        lock.lock();
    }

    // Closes the body's file (when one was made); the body's outcome.
    static Status close(int descriptor, const Status& bodyStatus, const std::optional<Error>& failure) {
        const std::optional<Error> notClosed = closeWritten(descriptor);
        // A full disk is why the rest of the body was not taken: that is what the user must hear.
        if (failure && isNoSpaceFailure(*failure)) return *failure;
        if (!bodyStatus.ok()) return bodyStatus;
        if (failure) return *failure;
        if (notClosed) return *notClosed;
        return Status();
    }
};

namespace {

// The one thread that writes every received body to disk. Bodies take turns: each turn writes
// what one body has queued, so a small file behind a large one waits for one turn, not for the
// whole large file. A thread per body would cost more than writing a small file does. The turns
// wait in two lists that swap and keep their room, so asking for a turn allocates nothing.
class DiskThread {
public:
    using Body = std::shared_ptr<QueuedFileWriter::State>;

    static DiskThread& instance() {
        static DiskThread* const thread = new DiskThread();  // runs until the process ends
        return *thread;
    }

    void run(Body body) {
        {
            const std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(body));
        }
        wake_.notify_one();
    }

private:
    DiskThread() {
        std::thread([this] {
            ::pthread_setname_np(::pthread_self(), "disk-writer");  // for profilers and the benchmarks
            loop();
        }).detach();
    }

    void loop() {
        std::vector<Body> turns;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !waiting_.empty(); });
            std::swap(turns, waiting_);
            lock.unlock();
            for (const Body& body : turns) body->turn();
            turns.clear();  // what the turns hold is released outside the lock
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Body> waiting_;
};

}  // namespace

void QueuedFileWriter::State::wantTurn() {
    if (turnWaiting) return;
    turnWaiting = true;
    DiskThread::instance().run(shared_from_this());
}

bool QueuedFileWriter::anyOpen() { return openBodies.load(std::memory_order_relaxed) > 0; }

QueuedFileWriter::QueuedFileWriter(int fd, Options options) : state_(std::make_shared<State>()) {
    openBodies.fetch_add(1, std::memory_order_relaxed);
    state_->fd = fd;
    state_->opened = true;
    state_->options = std::move(options);
}

QueuedFileWriter::QueuedFileWriter(Opener open, Options options) : state_(std::make_shared<State>()) {
    openBodies.fetch_add(1, std::memory_order_relaxed);
    state_->open = std::move(open);
    state_->options = std::move(options);
    // The file is there as soon as the body starts, not once its first chunk has come.
    const std::lock_guard lock(state_->mutex);
    state_->wantTurn();
}

QueuedFileWriter::~QueuedFileWriter() {
    // Never finished (the request went away): close the file on the disk thread.
    const std::lock_guard lock(state_->mutex);
    if (!state_->ending) {
        state_->ending = Status(Error{QStringLiteral("The body was abandoned")});
        state_->wantTurn();
    }
}

SinkRoom QueuedFileWriter::write(std::string_view chunk, std::function<void()> resume) {
    const std::lock_guard lock(state_->mutex);
    if (state_->writeError) return SinkRoom::failed;
    if (state_->ending) return SinkRoom::more;
    if (!state_->take(chunk.size())) return SinkRoom::failed;
    state_->queuedBytes += chunk.size();
    // Small pieces share a buffer: the queue's memory follows the bytes it holds.
    chunk.remove_prefix(state_->queue.appendToNewest(chunk));
    while (!chunk.empty()) {
        PooledChunk buffer = ChunkPool::shared().take();
        const std::size_t taken = std::min(chunk.size(), buffer.capacity());
        std::memcpy(buffer.data(), chunk.data(), taken);
        buffer.setSize(taken);
        state_->queue.push(std::move(buffer));
        chunk.remove_prefix(taken);
    }
    return state_->roomAfterQueueing(resume);
}

SinkRoom QueuedFileWriter::writeChunk(PooledChunk chunk, const std::function<void()>& resume) {
    const std::lock_guard lock(state_->mutex);
    if (state_->writeError) return SinkRoom::failed;
    if (state_->ending) return SinkRoom::more;
    if (!state_->take(chunk.size())) return SinkRoom::failed;
    state_->queuedBytes += chunk.size();
    state_->queue.push(std::move(chunk));
    return state_->roomAfterQueueing(resume);
}

void QueuedFileWriter::finish(Status bodyStatus, std::function<void(Status)> done) {
    const std::lock_guard lock(state_->mutex);
    if (state_->ending) {
        if (done) done(Error{QStringLiteral("The body was already finished")});
        return;
    }
    if (!bodyStatus.ok()) {
        // Nothing more will be kept: drop what waits in the queue.
        state_->queue.clear();
        state_->queuedBytes = 0;
    }
    state_->resume = nullptr;
    state_->done = std::move(done);
    state_->ending = std::move(bodyStatus);
    state_->wantTurn();
}

}  // namespace qm
