/*
 * Runs the transfers of one engine on a single client thread around a libcurl multi handle. Other
 * threads hand over commands through `inbox_` and wake the poll; `run` takes them, lets libcurl
 * move data, ends what has finished and polls again. A transfer enters `running_` in `begin` and
 * leaves it in `end`, which reports its outcome. Once `stopping_` is set the loop ends, and the
 * transfers left in the inbox and in `running_` are failed as cancelled.
 */
#include "core/net/curl_engine.h"

#include "core/foundation/logger.h"

#include <pthread.h>

namespace qm {
namespace {

const Logger curlEngineLog(QStringLiteral("CurlEngine"));

// libcurl's own time-outs wake the poll when they are due; this only bounds a missed wake-up.
constexpr int kIdleWaitMs = 1000;
constexpr int kRetryWaitMs = 20;

HttpFailure shutDown() {
    return HttpFailure{HttpFailure::Kind::cancelled, QStringLiteral("the HTTP client was shut down"), {}};
}

}  // namespace

std::shared_ptr<CurlEngine> CurlEngine::create(QString name) {
    return std::shared_ptr<CurlEngine>(new CurlEngine(std::move(name)), [](CurlEngine* engine) {
        // The destructor joins `thread_`, and a thread cannot join itself, so it runs right here
        // only when the last owner lets go on another thread.
        if (std::this_thread::get_id() != engine->thread_.get_id()) return delete engine;
        // Its loop is still on this thread's stack, below the callback: it stops once that returns.
        engine->stopping_ = true;
        std::thread([engine] { delete engine; }).detach();
    });
}

CurlEngine::CurlEngine(QString name) : name_(std::move(name)), multi_(makeCurlMulti()) {
    if (!multi_) curlEngineLog.severe(QStringLiteral("%1: libcurl could not be set up; no request can start").arg(name_));
    // Started last, because `run` uses the other members at once.
    thread_ = std::thread([this] { run(); });
}

CurlEngine::~CurlEngine() {
    // The flag goes first: a loop woken before it was set could go back into a poll of up to a
    // second.
    stopping_ = true;
    wake();
    thread_.join();
}

CurlEngine::TransferId CurlEngine::start(std::unique_ptr<CurlTransfer> transfer) {
    const TransferId id = nextId_++;
    {
        const std::lock_guard lock(inboxMutex_);
        // Read under the lock that the final sweep of the inbox takes after the loop ended: a
        // transfer is either in the inbox before that sweep or refused here, never left behind.
        if (!stopping_) {
            inbox_.push_back(Command{id, std::move(transfer), {}});
            transfer = nullptr;
        }
    }
    // Still held here means refused: the failure callback runs on the caller's thread, before the
    // id is returned.
    if (transfer) {
        transfer->fail(shutDown());
        return id;
    }
    wake();
    return id;
}

// An id that has already finished when `takeCommands` gets to it is ignored.
void CurlEngine::cancel(TransferId id) {
    {
        const std::lock_guard lock(inboxMutex_);
        inbox_.push_back(Command{id, nullptr, {}});
    }
    wake();
}

void CurlEngine::post(std::function<void()> task) {
    {
        const std::lock_guard lock(inboxMutex_);
        if (!stopping_) {
            inbox_.push_back(Command{0, nullptr, std::move(task)});
            task = nullptr;
        }
    }
    if (task) return task();
    wake();
}

bool CurlEngine::startHere(TransferId id, std::unique_ptr<CurlTransfer> transfer) {
    if (stopping_) {
        transfer->fail(shutDown());
        return false;
    }
    // The answer is true even if `begin` fails the transfer on the spot; its callback has then
    // already run.
    begin(id, std::move(transfer));
    return true;
}

void CurlEngine::wake() {
    // Without the wake-up the client thread still looks in at its next poll, up to a second later.
    if (const CURLMcode code = curl_multi_wakeup(multi_.get()); code != CURLM_OK)
        curlEngineLog.warning(QStringLiteral("%1: waking the client thread failed").arg(name_), QString::fromUtf8(curl_multi_strerror(code)));
}

void CurlEngine::run() {
    ::pthread_setname_np(::pthread_self(), "http-client");  // for profilers and the benchmarks
    while (!stopping_) {
        takeCommands();
        int active = 0;
        if (const CURLMcode code = curl_multi_perform(multi_.get(), &active); code != CURLM_OK)
            curlEngineLog.warning(QStringLiteral("%1: running the transfers failed").arg(name_), QString::fromUtf8(curl_multi_strerror(code)));
        // libcurl queues the messages of ended transfers while it performs, so they are read
        // before the thread goes to sleep.
        collectFinished();
        if (const CURLMcode code = curl_multi_poll(multi_.get(), nullptr, 0, kIdleWaitMs, nullptr);
            code != CURLM_OK) {
            curlEngineLog.warning(QStringLiteral("%1: waiting for the transfers failed").arg(name_), QString::fromUtf8(curl_multi_strerror(code)));
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryWaitMs));  // no busy loop
        }
    }
    // From here on `startHere` refuses new transfers, so `running_` can only shrink and the last
    // loop ends.
    const HttpFailure failure = shutDown();
    std::vector<Command> left;
    {
        const std::lock_guard lock(inboxMutex_);
        left.swap(inbox_);
    }
    // Outside the lock: a callback may start another transfer, which `start` then refuses.
    for (Command& command : left) {
        if (command.transfer) command.transfer->fail(failure);
        else if (command.task) command.task();
    }
    while (!running_.empty()) end(running_.begin()->first, &failure, CURLE_OK);
}

void CurlEngine::takeCommands() {
    std::vector<Command> commands;
    {
        // Commands run after the lock is released: their callbacks may call `start`, `cancel` or
        // `post`, which lock this same non-recursive mutex.
        const std::lock_guard lock(inboxMutex_);
        commands.swap(inbox_);
    }
    const HttpFailure cancelled{HttpFailure::Kind::cancelled, QStringLiteral("the request was cancelled"), {}};
    for (Command& command : commands) {
        // Handled in the order given, so a start and its cancel taken in one batch begin the
        // transfer and then end it.
        if (command.transfer) begin(command.id, std::move(command.transfer));
        else if (command.task) command.task();
        else if (running_.count(command.id)) end(command.id, &cancelled, CURLE_OK);
    }
}

void CurlEngine::begin(TransferId id, std::unique_ptr<CurlTransfer> transfer) {
    if (std::optional<HttpFailure> failure = transfer->prepare()) {
        transfer->fail(std::move(*failure));
        return;
    }
    if (curl_multi_add_handle(multi_.get(), transfer->easy()) != CURLM_OK) {
        transfer->fail(HttpFailure{HttpFailure::Kind::invalidRequest, QStringLiteral("the request could not start"), {}});
        return;
    }
    // Entered only after libcurl took the handle, so `end` never removes one that was not added.
    running_.emplace(id, std::move(transfer));
}

void CurlEngine::end(TransferId id, const HttpFailure* failure, CURLcode code) {
    const auto it = running_.find(id);
    if (it == running_.end()) return;
    // Out of the map before its callback runs, so the callback may start other transfers. The easy
    // handle must also leave the multi handle before it is cleaned up with the transfer.
    std::unique_ptr<CurlTransfer> transfer = std::move(it->second);
    running_.erase(it);
    if (const CURLMcode code = curl_multi_remove_handle(multi_.get(), transfer->easy()); code != CURLM_OK)
        curlEngineLog.warning(QStringLiteral("%1: a finished request could not be taken off the client").arg(name_),
                    QString::fromUtf8(curl_multi_strerror(code)));
    if (failure) transfer->fail(*failure);
    else transfer->finish(code);
}

void CurlEngine::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        // Copied now, since the message is no longer valid once `end` removes the handle.
        const CURLcode code = message->data.result;
        for (const auto& [id, transfer] : running_) {
            if (transfer->easy() == message->easy_handle) {
                end(id, nullptr, code);
                // `end` has erased this entry, so the loop must not step on from it.
                break;
            }
        }
    }
}

}  // namespace qm
