#include "core/foundation/log_writer.h"

#include "core/foundation/log_line.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <chrono>
#include <pthread.h>

namespace qm {
namespace {

// Entries waiting for the file; past this many the oldest are dropped.
constexpr std::size_t kQueuedEntries = 32768;
// How long the writer lets entries gather after the first one of a batch has come.
constexpr auto kGathering = std::chrono::milliseconds(20);

}  // namespace

LogWriter::LogWriter(const std::string& path)
    : file_(std::make_unique<spdlog::logger>("kvo-app", std::make_shared<spdlog::sinks::basic_file_sink_st>(path, false))) {
    file_->set_pattern("%v");
    file_->set_level(spdlog::level::trace);
    file_->flush_on(spdlog::level::off);  // flushed once per batch
    file_->set_error_handler([](const std::string&) {});  // a lost line is not logged again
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
        if (queue_.size() >= kQueuedEntries) queue_.pop_front();
        queue_.push_back(std::move(entry));
        wake = std::exchange(writerWaiting_, false);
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
        wake_.wait_for(lock, kGathering, [this] { return stopping_; });
        batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        const bool last = stopping_;
        lock.unlock();
        write(batch);
        batch.clear();
        if (last) return;
        lock.lock();
    }
}

void LogWriter::write(const std::vector<Entry>& batch) {
    const auto line = [this](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        file_->info(spdlog::string_view_t(utf8.constData(), static_cast<std::size_t>(utf8.size())));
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
    file_->flush();
}

}  // namespace qm
