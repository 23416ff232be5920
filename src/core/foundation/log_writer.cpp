#include "core/foundation/log_writer.h"

#include "core/foundation/log_line.h"

#include <spdlog/details/file_helper.h>

#include <chrono>
#include <exception>
#include <iterator>
#include <utility>
#include <pthread.h>

namespace qm {
namespace {

// Entries waiting for the file; past this many the oldest are dropped.
constexpr std::size_t kQueuedEntries = 32768;
// How long the writer lets entries gather after the first one of a batch has come, unless this
// many come sooner: a burst is written as it comes rather than left to fill the queue.
constexpr auto kGathering = std::chrono::milliseconds(20);
constexpr std::size_t kFullBatch = 1024;
// Bytes of encoded lines handed to the file at a time.
constexpr std::size_t kWriteBytes = 64 * 1024;

LogRecord droppedRecord(std::size_t dropped) {
    return LogRecord{LogLevel::Warning, QStringLiteral("LogWriter"),
                     QStringLiteral("%1 log entries were dropped: the log file fell behind").arg(dropped),
                     std::chrono::system_clock::now(), std::nullopt, std::nullopt};
}

}  // namespace

LogWriter::LogWriter(const std::string& path) : file_(std::make_unique<spdlog::details::file_helper>()) {
    file_->open(path, false);
    thread_ = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "log-writer");  // for profilers
        run();
    });
}

LogWriter::~LogWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LogWriter::add(Entry entry) {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (queue_.size() >= kQueuedEntries) {
            queue_.pop_front();
            ++dropped_;
        }
        queue_.push_back(std::move(entry));
        wake = std::exchange(writerWaiting_, false) || queue_.size() == kFullBatch;
    }
    if (wake) wake_.notify_one();
}

void LogWriter::run() {
    std::vector<Entry> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        writerWaiting_ = true;
        wake_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        writerWaiting_ = false;
        // What comes meanwhile joins this batch without waking anyone; an ending cuts the wait short.
        wake_.wait_for(lock, kGathering, [this] { return stopping_ || queue_.size() >= kFullBatch; });
        batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        const std::size_t dropped = std::exchange(dropped_, 0);
        const bool last = stopping_;
        lock.unlock();
        // The dropped entries were older than any of the batch: the line stands where they were.
        if (dropped > 0) batch.insert(batch.begin(), droppedRecord(dropped));
        write(batch);
        batch.clear();
        if (last) return;
        lock.lock();
    }
}

void LogWriter::write(const std::vector<Entry>& batch) {
    spdlog::memory_buf_t encoded;
    const auto flush = [&] {
        try {
            file_->write(encoded);
            file_->flush();
        } catch (const std::exception&) {
            // Lines that cannot be written are lost; the next ones are tried again.
        }
        encoded.clear();
    };
    const auto line = [&](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        encoded.append(utf8.constData(), utf8.constData() + utf8.size());
        encoded.push_back('\n');
        if (encoded.size() >= kWriteBytes) flush();
    };
    for (const Entry& entry : batch) {
        if (const auto* text = std::get_if<QString>(&entry)) {
            line(*text);
            continue;
        }
        const LogRecord& record = std::get<LogRecord>(entry);
        line(formatMainLine(record));
        if (record.error) line(*record.error);
        if (record.stackTrace) line(*record.stackTrace);
    }
    if (encoded.size() > 0) flush();
}

}  // namespace qm
