#pragma once

#include "core/foundation/logger.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace spdlog::details {
class file_helper;
}

namespace qm {

// Appends lines to one file on a thread of its own. A caller only queues what it logs: a record
// is formatted, and every line encoded and written, on that thread. The thread takes what arrived
// within a short moment at once and flushes once for it, so a burst of lines (several per
// received file) wakes it a few dozen times a second rather than once per line: waking another
// thread cost the logging thread more than everything else a line asks of it.
class LogWriter {
public:
    // A line as it is, or a record: its main line, then its error and its stack trace as lines.
    using Entry = std::variant<QString, LogRecord>;

    // Opens `path` for appending; throws std::exception when it cannot.
    explicit LogWriter(const std::string& path);
    // Writes everything queued, then ends the thread.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Never waits for the disk. When the file falls far behind, the oldest queued entries are
    // dropped rather than making the caller wait; one line in their place says how many.
    void add(Entry entry);

private:
    void run();
    void write(const std::vector<Entry>& batch);

    std::unique_ptr<spdlog::details::file_helper> file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;   // guarded by `mutex_`
    std::size_t dropped_ = 0;     // guarded by `mutex_`: entries dropped since the last batch
    bool writerWaiting_ = false;  // guarded by `mutex_`: only then does a new entry wake it
    bool stopping_ = false;       // guarded by `mutex_`
    std::thread thread_;
};

}  // namespace qm
