#pragma once

#include "core/net/curl_transfer.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qm {

// The client thread: one libcurl multi handle that runs any number of transfers at once, so a
// subnet scan's many requests need no thread each. Transfers are handed over with `start` and
// report through their own callbacks on this thread; callers bridge them back (HttpClient does).
class CurlEngine {
public:
    // Owners share the engine. The last owner may be let go by a transfer's own callback, on the
    // client thread, which cannot wait for itself to end: the engine then ends from another thread.
    static std::shared_ptr<CurlEngine> create(QString name);
    ~CurlEngine();  // ends every transfer still running as cancelled
    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

    using TransferId = quint64;

    // Safe from any thread.
    TransferId start(std::unique_ptr<CurlTransfer> transfer);
    void cancel(TransferId id);
    // Runs `task` on the client thread, in order with the starts and cancels handed over before
    // it. Once the engine is ending, the task runs on the caller's thread instead, where
    // `startHere` refuses anything it would start.
    void post(std::function<void()> task);
    // An id for a transfer to come; ids are never reused.
    TransferId reserveId() { return nextId_++; }

    // Client thread only (from a transfer's callback or a posted task): starts `transfer` under
    // `id` at once, so a cancel of `id` handed over afterwards finds it running. False when the
    // engine is ending: the transfer has then failed as shut down.
    bool startHere(TransferId id, std::unique_ptr<CurlTransfer> transfer);

private:
    explicit CurlEngine(QString name);

    struct Command {
        TransferId id = 0;
        std::unique_ptr<CurlTransfer> transfer;  // null and no task: cancel `id`
        std::function<void()> task;
    };

    void run();
    void takeCommands();
    void begin(TransferId id, std::unique_ptr<CurlTransfer> transfer);
    void end(TransferId id, const HttpFailure* failure, CURLcode code);
    void collectFinished();
    void wake();

    const QString name_;
    CurlMultiHandle multi_;
    std::atomic<bool> stopping_ = false;
    std::atomic<TransferId> nextId_ = 1;

    std::mutex inboxMutex_;  // guards `inbox_` only: the hand-over between threads
    std::vector<Command> inbox_;

    // Client thread only.
    std::map<TransferId, std::unique_ptr<CurlTransfer>> running_;
    std::thread thread_;
};

}  // namespace qm
