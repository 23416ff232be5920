#include "core/net/request_sequence.h"

#include "core/foundation/thread_bridge.h"
#include "core/net/curl_engine.h"
#include "core/net/http_log_lines.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <mutex>

namespace qm {
namespace {

// While reports keep coming, the caller's thread takes them at most this often.
constexpr std::chrono::milliseconds kReportBatch{5};

}  // namespace

// What the client thread and the caller's thread share.
struct SequenceCore {
    std::weak_ptr<CurlEngine> engine;
    RequestSequence::StopsAfter stopsAfter;
    // For the HTTP log, by position: the address and the body size of each request. Never
    // changed once the sequence starts.
    std::vector<std::pair<QString, qint64>> logged;
    std::function<void()> wake;  // posts a take of the reports to the caller's thread

    // Client thread only (or the caller's, once the engine has ended).
    std::vector<RequestSequence::Request> requests;
    std::size_t next = 0;
    bool pumping = false;  // a start is under way further up the stack
    bool advance = false;  // a request ended meanwhile: start the next one
    bool over = false;

    std::mutex mutex;  // guards the members below
    bool withdrawn = false;
    CurlEngine::TransferId current = 0;  // of the request in flight
    std::vector<SequenceReport> reports;
    bool awake = false;  // the caller's thread will take reports without being woken

    void push(SequenceReport report);
    void pump(const std::shared_ptr<SequenceCore>& self);
    void startNext(const std::shared_ptr<SequenceCore>& self);
    void ended(const std::shared_ptr<SequenceCore>& self, std::size_t index, ClientResult result);
    // The reports waiting; when there are none and `rest`, the next report wakes the caller again.
    std::vector<SequenceReport> take(bool rest);
};

// Takes the reports on the caller's thread: at once when woken, then every few milliseconds
// until a take finds none. Ends itself after the last report.
class SequenceInbox : public QObject {
public:
    SequenceInbox(std::shared_ptr<SequenceCore> core, RequestSequence::Reports reports, RequestSequence::LogSink httpLog,
                  QObject* receiver)
        : QObject(receiver), core_(std::move(core)), reports_(std::move(reports)), httpLog_(std::move(httpLog)) {
        batch_.setSingleShot(true);
        batch_.setInterval(kReportBatch);
        connect(&batch_, &QTimer::timeout, this, [this] { deliver(core_->take(true)); });
    }

    void woken() { deliver(core_->take(false)); }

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

    void log(const SequenceReport& report) const {
        if (report.kind != SequenceReport::Kind::started && report.kind != SequenceReport::Kind::ended) return;
        const auto& [uri, bodySize] = core_->logged.at(report.index);
        if (report.kind == SequenceReport::Kind::started) return httpLog_(httpLogRequestLines(uri, bodySize));
        const ClientResult& result = *report.result;
        httpLog_(result.ok() ? httpLogResponseLines(result.response()) : httpLogFailureLines(uri, result.failure()));
    }

    const std::shared_ptr<SequenceCore> core_;
    const RequestSequence::Reports reports_;
    const RequestSequence::LogSink httpLog_;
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
    const std::size_t index = next;
    const CurlEngine::TransferId id = owner ? owner->reserveId() : 0;
    {
        // The id is known under the lock before the transfer starts: a cancel then either finds
        // the sequence withdrawn here or this id in flight.
        const std::lock_guard lock(mutex);
        if (!withdrawn && owner && index < requests.size()) current = id;
        else withdrawn = over = true;
    }
    if (over) return push(SequenceReport{SequenceReport::Kind::over, index, {}, std::nullopt});
    ++next;
    RequestSequence::Request& request = requests[index];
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

void SequenceCore::ended(const std::shared_ptr<SequenceCore>& self, std::size_t index, ClientResult result) {
    const bool stops = stopsAfter && stopsAfter(result);
    push(SequenceReport{SequenceReport::Kind::ended, index, {}, std::move(result)});
    if (stops) {
        const std::lock_guard lock(mutex);
        withdrawn = true;
    }
    pump(self);
}

std::shared_ptr<RequestSequence> RequestSequence::start(const std::shared_ptr<CurlEngine>& engine,
                                                        std::vector<Request> requests, QObject* receiver,
                                                        StopsAfter stopsAfter, Reports reports, LogSink httpLog) {
    auto core = std::make_shared<SequenceCore>();
    core->engine = engine;
    core->stopsAfter = std::move(stopsAfter);
    if (httpLog) {
        core->logged.reserve(requests.size());
        for (const Request& request : requests)
            core->logged.emplace_back(request.settings.request.url, httpLogBodySize(request.settings.request));
    }
    core->requests = std::move(requests);
    auto* inbox = new SequenceInbox(core, std::move(reports), std::move(httpLog), receiver);
    core->wake = [inbox, target = ThreadTarget(inbox)] { target.post([inbox] { inbox->woken(); }); };
    engine->post([core] { core->pump(core); });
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
