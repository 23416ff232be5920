#include "core/net/request_sequence.h"

#include "core/foundation/thread_bridge.h"
#include "core/net/curl_engine.h"
#include "core/net/http_log_lines.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <mutex>

namespace qm {
namespace {

// While reports keep coming, the caller's thread takes them at most this often.
constexpr std::chrono::milliseconds kReportBatch{5};
// The client thread asks for the next chunk once no more than this many requests wait to start:
// the caller then has half a chunk's uploads of time to hand it over before the queue runs dry.
constexpr std::size_t kLowWater = RequestSequence::kChunk / 2;

}  // namespace

// What the client thread and the caller's thread share.
struct SequenceCore {
    std::weak_ptr<CurlEngine> engine;
    RequestSequence::StopsAfter stopsAfter;
    std::function<void()> wake;     // posts a take of the reports to the caller's thread
    std::function<void()> askMore;  // posts a refill to the caller's thread

    // Client thread only (or the caller's, once the engine has ended).
    std::deque<RequestSequence::Request> waiting;  // handed over, not started yet
    std::size_t next = 0;  // position of the next request to start
    bool last = false;     // the caller has handed over its last request
    bool asked = true;     // a chunk is on its way (the first one from the start)
    bool idle = true;      // nothing in flight: the next chunk to arrive starts the next request
    bool pumping = false;  // a start is under way further up the stack
    bool advance = false;  // a request ended meanwhile: start the next one
    bool over = false;

    std::mutex mutex;  // guards the members below
    bool withdrawn = false;
    CurlEngine::TransferId current = 0;  // of the request in flight
    std::vector<SequenceReport> reports;
    bool awake = false;  // the caller's thread will take reports without being woken

    bool isWithdrawn() {
        const std::lock_guard lock(mutex);
        return withdrawn;
    }
    void push(SequenceReport report);
    void pump(const std::shared_ptr<SequenceCore>& self);
    void startNext(const std::shared_ptr<SequenceCore>& self);
    void askIfLow();
    void ended(const std::shared_ptr<SequenceCore>& self, std::size_t index, ClientResult result);
    void handedOver(const std::shared_ptr<SequenceCore>& self, std::vector<RequestSequence::Request> more, bool lastChunk);
    // The reports waiting; when there are none and `rest`, the next report wakes the caller again.
    std::vector<SequenceReport> take(bool rest);
};

// The caller's side of a sequence: takes the reports on the caller's thread, at once when woken,
// then every few milliseconds until a take finds none; hands over the next chunk when asked. Ends
// itself after the last report.
class SequenceInbox : public QObject {
public:
    SequenceInbox(std::shared_ptr<SequenceCore> core, RequestSequence::Refill refill, RequestSequence::Reports reports,
                  RequestSequence::LogSink httpLog, QObject* receiver)
        : QObject(receiver), core_(std::move(core)), refill_(std::move(refill)), reports_(std::move(reports)),
          httpLog_(std::move(httpLog)) {
        batch_.setSingleShot(true);
        batch_.setInterval(kReportBatch);
        connect(&batch_, &QTimer::timeout, this, [this] { deliver(core_->take(true)); });
    }

    void woken() { deliver(core_->take(false)); }

    void refill() {
        std::vector<RequestSequence::Request> more;
        if (!core_->isWithdrawn()) more = refill_(RequestSequence::kChunk);
        const bool lastChunk = more.size() < RequestSequence::kChunk;
        if (httpLog_) {
            for (const RequestSequence::Request& request : more)
                logged_.emplace_back(request.settings.request.url, httpLogBodySize(request.settings.request));
        }
        const std::shared_ptr<CurlEngine> engine = core_->engine.lock();
        // Without its engine the sequence ends here, on this thread.
        if (!engine) return core_->handedOver(core_, std::move(more), lastChunk);
        // Shared, since a posted task must be copyable and the requests need not be.
        auto chunk = std::make_shared<std::vector<RequestSequence::Request>>(std::move(more));
        engine->post([core = core_, chunk, lastChunk] { core->handedOver(core, std::move(*chunk), lastChunk); });
    }

private:
    void deliver(std::vector<SequenceReport> batch) {
        if (batch.empty()) return;
        const bool over = batch.back().kind == SequenceReport::Kind::over;
        if (httpLog_) {
            for (const SequenceReport& report : batch) log(report);
        }
        reports_(std::move(batch));
        if (over) return deleteLater();
        batch_.start();
    }

    void log(const SequenceReport& report) {
        if (report.kind != SequenceReport::Kind::started && report.kind != SequenceReport::Kind::ended) return;
        const auto& [uri, bodySize] = logged_.at(report.index - firstLogged_);
        if (report.kind == SequenceReport::Kind::started) return httpLog_(httpLogRequestLines(uri, bodySize));
        const ClientResult& result = *report.result;
        httpLog_(result.ok() ? httpLogResponseLines(result.response()) : httpLogFailureLines(uri, result.failure()));
        // Requests end in order: the one ended is the first still kept.
        logged_.pop_front();
        ++firstLogged_;
    }

    const std::shared_ptr<SequenceCore> core_;
    const RequestSequence::Refill refill_;
    const RequestSequence::Reports reports_;
    const RequestSequence::LogSink httpLog_;
    // For the HTTP log: the address and the body size of each request handed over and not ended
    // yet, from position `firstLogged_` on.
    std::deque<std::pair<QString, qint64>> logged_;
    std::size_t firstLogged_ = 0;
    QTimer batch_{this};
};

void SequenceCore::push(SequenceReport report) {
    bool wakes = false;
    {
        const std::lock_guard lock(mutex);
        const bool sameProgress = !reports.empty() && reports.back().kind == SequenceReport::Kind::progress &&
                                  reports.back().index == report.index;
        // Only the newest count of bytes matters, and none once the request has ended.
        if (sameProgress && report.kind != SequenceReport::Kind::started) reports.pop_back();
        reports.push_back(std::move(report));
        wakes = !awake;
        awake = true;
    }
    if (wakes) wake();
}

std::vector<SequenceReport> SequenceCore::take(bool rest) {
    const std::lock_guard lock(mutex);
    if (rest && reports.empty()) awake = false;
    return std::exchange(reports, {});
}

void SequenceCore::pump(const std::shared_ptr<SequenceCore>& self) {
    // A request that fails before it is sent ends within the call that starts it; the next one
    // is started by this loop rather than from inside that call, so a long run of such failures
    // does not deepen the stack.
    if (pumping) {
        advance = true;
        return;
    }
    pumping = true;
    do {
        advance = false;
        startNext(self);
    } while (advance);
    pumping = false;
}

void SequenceCore::startNext(const std::shared_ptr<SequenceCore>& self) {
    if (over) return;
    const std::shared_ptr<CurlEngine> owner = engine.lock();
    const bool ready = !waiting.empty();
    const CurlEngine::TransferId id = owner && ready ? owner->reserveId() : 0;
    {
        // The id is known under the lock before the transfer starts: a cancel then either finds
        // the sequence withdrawn here or this id in flight.
        const std::lock_guard lock(mutex);
        if (withdrawn || !owner || (!ready && last)) withdrawn = over = true;
        else current = id;  // none while the sequence waits for its next chunk
    }
    if (over) {
        waiting.clear();
        return push(SequenceReport{SequenceReport::Kind::over, next, {}, std::nullopt});
    }
    if (!ready) {
        // The caller is late with the next chunk: its arrival starts the next request.
        idle = true;
        return askIfLow();
    }
    idle = false;
    const std::size_t index = next++;
    RequestSequence::Request request = std::move(waiting.front());
    waiting.pop_front();
    askIfLow();
    push(SequenceReport{SequenceReport::Kind::started, index, {}, std::nullopt});
    if (request.refusal) return ended(self, index, *std::move(request.refusal));

    auto transfer = std::make_unique<CurlTransfer>(
        std::move(request.settings), [self, index](ClientResult result) { self->ended(self, index, std::move(result)); },
        [self, index](const HttpProgress& progress) {
            self->push(SequenceReport{SequenceReport::Kind::progress, index, progress, std::nullopt});
        });
    if (!owner->startHere(id, std::move(transfer))) {
        const std::lock_guard lock(mutex);
        withdrawn = true;  // the engine is ending: nothing more can start
    }
}

void SequenceCore::askIfLow() {
    if (last || asked || waiting.size() > kLowWater) return;
    asked = true;
    askMore();
}

void SequenceCore::handedOver(const std::shared_ptr<SequenceCore>& self, std::vector<RequestSequence::Request> more,
                              bool lastChunk) {
    asked = false;
    last = lastChunk;
    for (RequestSequence::Request& request : more) waiting.push_back(std::move(request));
    if (idle) pump(self);
}

void SequenceCore::ended(const std::shared_ptr<SequenceCore>& self, std::size_t index, ClientResult result) {
    const bool stops = stopsAfter && stopsAfter(result);
    push(SequenceReport{SequenceReport::Kind::ended, index, {}, std::move(result)});
    if (stops) {
        const std::lock_guard lock(mutex);
        withdrawn = true;
    }
    pump(self);
}

std::shared_ptr<RequestSequence> RequestSequence::start(const std::shared_ptr<CurlEngine>& engine, Refill refill,
                                                        QObject* receiver, StopsAfter stopsAfter, Reports reports,
                                                        LogSink httpLog) {
    auto core = std::make_shared<SequenceCore>();
    core->engine = engine;
    core->stopsAfter = std::move(stopsAfter);
    auto* inbox = new SequenceInbox(core, std::move(refill), std::move(reports), std::move(httpLog), receiver);
    const ThreadTarget target(inbox);
    core->wake = [inbox, target] { target.post([inbox] { inbox->woken(); }); };
    core->askMore = [inbox, target] { target.post([inbox] { inbox->refill(); }); };
    inbox->refill();
    return std::shared_ptr<RequestSequence>(new RequestSequence(core));
}

void RequestSequence::stop() const {
    const std::lock_guard lock(core_->mutex);
    core_->withdrawn = true;
}

void RequestSequence::cancel() const {
    CurlEngine::TransferId current = 0;
    {
        const std::lock_guard lock(core_->mutex);
        core_->withdrawn = true;
        current = core_->current;
    }
    if (const std::shared_ptr<CurlEngine> engine = core_->engine.lock(); engine && current) engine->cancel(current);
}

}  // namespace qm
