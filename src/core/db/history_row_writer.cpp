/*
 * Queues rows on the application thread and hands them to the database in batches, one at a time
 * except on the exit path. save adds a row and its callback, writeWhenDue decides whether the
 * batch may go, and writeWaiting moves both queues out. The batch's answer runs the callbacks and
 * then looks for rows that arrived meanwhile. A registry of live writers lets one exit hook flush
 * what still waits.
 */
#include "core/db/history_row_writer.h"

#include "core/db/message_db.h"
#include "core/foundation/app_thread.h"
#include "core/foundation/exit_hooks.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

namespace qm {
namespace {

constexpr std::size_t kFullBatch = 512;

// Pairs by index: outcome i belongs to callback i, so there must be an outcome for each row, in
// the order saved. An empty callback is skipped.
void answerEach(const std::vector<HistoryRowWriter::Done>& dones, const Result<std::vector<Status>>& outcomes) {
    for (std::size_t i = 0; i < dones.size(); ++i) {
        if (!dones[i]) continue;
        if (outcomes) dones[i](outcomes->at(i));
        else dones[i](outcomes.error());
    }
}

// The writers alive, for the exit path: it writes their waiting rows before the process ends.
class LiveWriters {
public:
    static LiveWriters& instance() {
        static LiveWriters* const writers = new LiveWriters();  // the exit hook may run after statics are gone
        return *writers;
    }

    void add(HistoryRowWriter* writer, AppDatabase* database) {
        const std::lock_guard lock(mutex_);
        writers_.push_back({writer, database});
    }
    void remove(HistoryRowWriter* writer) {
        const std::lock_guard lock(mutex_);
        std::erase_if(writers_, [writer](const Live& live) { return live.writer == writer; });
    }

private:
    struct Live {
        HistoryRowWriter* writer;
        AppDatabase* database;
    };

    LiveWriters() {
        registerExitHook(QStringLiteral("history rows"), [this](QDeadlineTimer deadline) {
            // Held through the drains as well, so no writer can be removed while its pointer is in
            // use. The remaining time is read anew for each drain, so they share one deadline.
            const std::lock_guard lock(mutex_);
            for (const Live& live : writers_) live.writer->writeWaitingNow();
            // Another hook may have drained the database already, before these rows were handed over.
            for (const Live& live : writers_) live.database->drain(std::chrono::milliseconds(deadline.remainingTime()));
        });
    }

    std::mutex mutex_;
    std::vector<Live> writers_;
};

}  // namespace

HistoryRowWriter::HistoryRowWriter(MessageEntityDao dao, QObject* context, const std::chrono::milliseconds gathering)
    : dao_(dao), context_(context) {
    gathering_.setSingleShot(true);
    gathering_.setInterval(gathering);
    QObject::connect(&gathering_, &QTimer::timeout, context_, [this] { writeWhenDue(); });
    LiveWriters::instance().add(this, &dao_.database());
}

HistoryRowWriter::~HistoryRowWriter() { LiveWriters::instance().remove(this); }

void HistoryRowWriter::save(MessageEntityTbCompanion row, Done done) {
    QM_ASSERT_APP_THREAD();
    waitingRows_.push_back(std::move(row));
    waitingDones_.push_back(std::move(done));
    // Only the first row starts the timer, so later rows do not prolong the wait: with 20 ms, a
    // row arriving 15 ms after the first waits about 5 ms.
    if (waitingRows_.size() == 1) gathering_.start();
    writeWhenDue();
}

void HistoryRowWriter::writeWhenDue() {
    if (writing_ || waitingRows_.empty()) return;
    // At 511 rows the timer still holds the batch back; the 512th lets it go. On timeout the
    // single-shot timer is already inactive, so any number passes.
    if (gathering_.isActive() && waitingRows_.size() < kFullBatch) return;
    writeWaiting();
}

void HistoryRowWriter::writeWaitingNow() {
    QM_ASSERT_APP_THREAD();
    if (!waitingRows_.empty()) writeWaiting();
}

void HistoryRowWriter::writeWaiting() {
    gathering_.stop();
    writing_ = true;
    auto dones = std::make_shared<const std::vector<Done>>(std::move(waitingDones_));
    waitingDones_.clear();
    std::vector<MessageEntityTbCompanion> rows = std::move(waitingRows_);
    waitingRows_.clear();
    MessageDB::saveRows(dao_, std::move(rows)).then(context_, [this, dones](Result<std::vector<Status>> outcomes) {
        // Cleared before the callbacks run, so a save made inside one can start the next batch;
        // the check after them then finds writing_ set and returns.
        writing_ = false;
        answerEach(*dones, outcomes);
        writeWhenDue();
    });
}

}  // namespace qm
