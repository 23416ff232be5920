/*
 * Exercises QueuedFileWriter against real descriptors: regular files, a full pipe and /dev/full.
 * Each test opens a descriptor, hands it to a writer, feeds it chunkOf() bytes and ends the body
 * with finish() or writeWhole(), or by destroying the writer. The result arrives through an
 * Outcome, which the test thread blocks on before it compares the file or pipe contents with what
 * it sent. Expected bytes are recomputed or collected on the test side, so a lost, repeated or
 * reordered chunk shows up as a mismatch.
 */
#include "core/net/file_write.h"
#include "core/net/queued_file_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qm {
namespace {

using namespace std::chrono_literals;

// O_EXCL makes this return -1 if the path already exists, so a test cannot pass on leftover
// content. The descriptor goes to a writer, and the tests never close it themselves.
int createFile(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

// A file that cannot be opened reads as empty, the same as an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes body `body` sends in chunk `chunk`: distinct per body and per position.
std::string chunkOf(int body, int chunk, std::size_t size) {
    std::string bytes(size, '\0');
    // Body 1, chunk 2 starts at (7 + 6 + 0) % 26 = 13, the letter 'n', and runs on through the
    // alphabet, repeating every 26 bytes.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (body * 7 + chunk * 3 + static_cast<int>(i)) % 26);
    return bytes;
}

// Waits (off the event loop: the writer needs none) for the outcome handed to `done`.
class Outcome {
public:
    // The callback keeps a bare pointer to this Outcome, so the Outcome must stay alive until the
    // callback has run.
    std::function<void(Status)> callback() {
        return [this](Status status) {
            const std::lock_guard lock(mutex_);
            ++calls_;
            status_ = std::move(status);
            // Notifying under the lock keeps a waiter from returning, and perhaps destroying this
            // object, before the notification is made.
            arrived_.notify_all();
        };
    }
    // Gives an empty optional if nothing came within 30 seconds, so a lost callback fails the test
    // instead of hanging it. The status is copied out and stays set, so a second wait returns at
    // once.
    std::optional<Status> wait() {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, 30s, [&] { return status_.has_value(); });
        return status_;
    }
    int calls() {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::optional<Status> status_;
    int calls_ = 0;
};

TEST(QueuedFileWriterTest, BodiesWrittenAtTheSameTimeEachGetTheirOwnBytesInOrder) {
    QTemporaryDir dir;
    constexpr int kBodies = 24;
    constexpr int kChunks = 40;
    std::vector<std::unique_ptr<QueuedFileWriter>> writers;
    // Sized once here: an Outcome holds a mutex and cannot be moved, so the vector could not grow.
    std::vector<Outcome> outcomes(kBodies);
    std::vector<std::string> expected(kBodies);
    for (int b = 0; b < kBodies; ++b) {
        const int fd = createFile(dir.filePath(QString::number(b)));
        ASSERT_GE(fd, 0);
        writers.push_back(std::make_unique<QueuedFileWriter>(fd, QueuedFileWriter::Options{}));
    }
    // Chunks of every body interleave, from two threads, as several connections would deliver them.
    const auto feed = [&](int first) {
        // The step of two gives even bodies to one thread and odd ones to the other. Each writer
        // therefore gets its chunks from a single thread in order, while sizes vary from 1000 to
        // 1890 bytes (body 23, chunk 39).
        for (int c = 0; c < kChunks; ++c)
            for (int b = first; b < kBodies; b += 2) writers[b]->write(chunkOf(b, c, 1000 + b * 37 + c), [] {});
    };
    std::thread other(feed, 1);
    feed(0);
    // Every write must come before finish(), so the other thread is joined first.
    other.join();
    for (int b = 0; b < kBodies; ++b) {
        for (int c = 0; c < kChunks; ++c) expected[b] += chunkOf(b, c, 1000 + b * 37 + c);
        writers[b]->finish(Status(), outcomes[b].callback());
    }
    for (int b = 0; b < kBodies; ++b) {
        const auto status = outcomes[b].wait();
        ASSERT_TRUE(status.has_value()) << "body " << b;
        EXPECT_TRUE(status->ok()) << "body " << b;
        EXPECT_EQ(readFile(dir.filePath(QString::number(b))).toStdString(), expected[b]) << "body " << b;
        EXPECT_EQ(outcomes[b].calls(), 1);
    }
}

TEST(QueuedFileWriterTest, AFullQueueHoldsTheServerBackUntilItHasDrained) {
    // A pipe nobody reads yet stands for a disk that is slower than the network.
    int fds[2];
    // Non-blocking at first, so the filling loop below ends with a failed write once the pipe is
    // full instead of hanging.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    // Filled up front, so the disk thread's first write waits for the reader.
    const std::string filler(4096, 'f');
    std::size_t prefilled = 0;
    for (ssize_t n; (n = ::write(fds[1], filler.data(), filler.size())) > 0;) prefilled += static_cast<std::size_t>(n);
    // Clears O_NONBLOCK on both ends, so later reads and writes block. Close-on-exec is a
    // descriptor flag and is not affected.
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, 0), 0);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, 0), 0);
    QueuedFileWriter writer(fds[1], QueuedFileWriter::Options{64 * 1024, {}, {}});
    std::string expected;
    std::promise<void> resumed;
    int chunks = 0;
    bool held = false;
    // At most 64 chunks of 16 KiB, 1 MiB in all, against a 64 KiB option; a writer that never
    // reports full ends the loop and fails the assertion.
    while (!held && chunks < 64) {
        const std::string chunk = chunkOf(1, chunks++, 16 * 1024);
        expected += chunk;
        // A promise can be set only once, so this also relies on a single resume call across all
        // these writes.
        held = writer.write(chunk, [&resumed] { resumed.set_value(); }) == SinkRoom::full;
    }
    ASSERT_TRUE(held) << "the queue never filled";
    auto resumedFuture = resumed.get_future();
    // Nothing has been read yet, so a resume within this time would mean the writer did not wait
    // for room.
    EXPECT_EQ(resumedFuture.wait_for(100ms), std::future_status::timeout);

    std::string received;
    std::thread reader([&] {
        char buffer[8192];
        // A blocking read returns 0 only when the write end is closed and the pipe is empty, which
        // is what ends this thread.
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    });
    // Once the disk catches up, the server is asked for more.
    ASSERT_EQ(resumedFuture.wait_for(30s), std::future_status::ready);
    for (int c = chunks; c < chunks + 8; ++c) {
        const std::string chunk = chunkOf(1, c, 16 * 1024);
        expected += chunk;
        writer.write(chunk, [] {});
    }
    Outcome outcome;
    writer.finish(Status(), outcome.callback());
    // An outcome that never came is turned into an error, so it fails here too.
    ASSERT_TRUE(outcome.wait().value_or(Error{QStringLiteral("none")}).ok());
    reader.join();  // the writer closed its end
    ::close(fds[0]);
    ASSERT_GE(received.size(), prefilled);
    // The filler entered the pipe first, so it is cut off before comparing.
    EXPECT_EQ(received.substr(prefilled), expected);
}

TEST(QueuedFileWriterTest, ABodyThatEndsBadlyOrIsAbandonedClosesItsFile) {
    QTemporaryDir dir;
    const int failedFd = createFile(dir.filePath(QStringLiteral("failed")));
    const int abandonedFd = createFile(dir.filePath(QStringLiteral("abandoned")));
    ASSERT_GE(failedFd, 0);
    ASSERT_GE(abandonedFd, 0);

    Outcome outcome;
    {
        QueuedFileWriter failed(failedFd, QueuedFileWriter::Options{});
        failed.write(chunkOf(2, 0, 4096), [] {});
        // Bytes were accepted before this, yet the outcome must carry the error passed in here.
        failed.finish(Status(Error{QStringLiteral("the connection was cut")}), outcome.callback());
        // Leaves the block without finish(), so its destructor alone has to get the descriptor
        // released.
        QueuedFileWriter abandoned(abandonedFd, QueuedFileWriter::Options{});
        abandoned.write(chunkOf(3, 0, 4096), [] {});
        EXPECT_TRUE(QueuedFileWriter::anyOpen());
    }
    const auto status = outcome.wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->error().message, QStringLiteral("the connection was cut"));

    // Both descriptors are released once the disk thread has had its turn with them.
    const auto closed = [](int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!(closed(failedFd) && closed(abandonedFd)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(closed(failedFd));
    EXPECT_TRUE(closed(abandonedFd));
    // Neither counts as open any more: small bodies are saved where they are in hand again.
    while (QueuedFileWriter::anyOpen() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(QueuedFileWriter::anyOpen());
}

TEST(QueuedFileWriterTest, AWholeBodyIsWrittenAtOnceOrBehindWhatIsQueued) {
    QTemporaryDir dir;
    const QString alonePath = dir.filePath(QStringLiteral("alone"));
    const QString behindPath = dir.filePath(QStringLiteral("behind"));
    const int aloneFd = createFile(alonePath);
    const int behindFd = createFile(behindPath);
    // Every write to this device fails with ENOSPC, which gives a full disk without filling one.
    const int fullFd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(aloneFd, 0);
    ASSERT_GE(behindFd, 0);
    ASSERT_GE(fullFd, 0);

    Outcome alone;
    Outcome behind;
    Outcome full;
    {
        QueuedFileWriter writer(aloneFd, QueuedFileWriter::Options{});
        writer.writeWhole(chunkOf(4, 0, 4096), alone.callback());
        QueuedFileWriter queued(behindFd, QueuedFileWriter::Options{});
        queued.write(chunkOf(5, 0, 1000), [] {});
        // Must land after the 1000 bytes already queued, making a file of 4000 bytes.
        queued.writeWhole(chunkOf(5, 1, 3000), behind.callback());
        QueuedFileWriter failing(fullFd, QueuedFileWriter::Options{});
        failing.writeWhole(chunkOf(6, 0, 4096), full.callback());
    }
    ASSERT_TRUE(alone.wait().value_or(Error{QStringLiteral("none")}).ok());
    ASSERT_TRUE(behind.wait().value_or(Error{QStringLiteral("none")}).ok());
    EXPECT_EQ(readFile(alonePath).toStdString(), chunkOf(4, 0, 4096));
    EXPECT_EQ(readFile(behindPath).toStdString(), chunkOf(5, 0, 1000) + chunkOf(5, 1, 3000));
    const auto failed = full.wait();
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->error().message.startsWith(QStringLiteral("Could not write the file"))) << failed->error().message.toStdString();
    EXPECT_TRUE(isNoSpaceFailure(failed->error())) << "a full disk is told apart from other failures";
    // All three waits returned a status, so each was called at least once; a sum of 3 means
    // exactly once each.
    EXPECT_EQ(alone.calls() + behind.calls() + full.calls(), 3);
    // Checked without polling, so both descriptors must already be closed once the writers are
    // gone and the outcomes are in.
    for (const int fd : {aloneFd, fullFd}) EXPECT_TRUE(::fcntl(fd, F_GETFD) == -1 && errno == EBADF);
}

}  // namespace
}  // namespace qm
