#pragma once

#include "core/drive/auth_scheme_memory.h"
#include "core/drive/pan_isolate_data.h"
#include "core/drive/pan_resp.h"
#include "core/foundation/result.h"
#include "core/foundation/thread_bridge.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <optional>
#include <variant>

namespace qm {

class CurlEngine;
class WebDavCancelToken;

// What a worker tells its handler; progress and results name the record of their task, so a
// late message never lands on the next task.
struct PanWorkerReady {};
struct PanTaskProgress {
    qint64 entityId = 0;
    double fraction = 0;  // negative while the total is unknown
    qint64 bytes = 0;     // moved so far
};
struct PanTaskResult {
    qint64 entityId = 0;
    PanResp resp;
    std::optional<Error> failure = std::nullopt;  // a failed task's, whose kind the handler decides by
};
// A request of a task reached the drive's server (and succeeded) or could not connect to it.
struct PanServerReach {
    QString driveId;
    bool reached = false;
};
using PanWorkerMessage = std::variant<PanWorkerReady, PanTaskProgress, PanTaskResult, PanServerReach>;

// Runs one drive transfer at a time on its own thread, with its own HTTP thread. Lives on the
// worker thread; the handler reaches it by posting `runTask` and `cancelTask`.
class PanWorker : public QObject {
    Q_OBJECT
public:
    explicit PanWorker(Reply<PanWorkerMessage> toHandler);
    ~PanWorker() override;

    // Tells the handler the worker is there; called once the thread runs.
    void start();
    void runTask(const PanIsolateData& task);
    // Cancels the running task; before the first task it does nothing.
    void cancelTask();

private:
    struct Run;

    void handleFile(const std::shared_ptr<Run>& run);
    void succeeded(const std::shared_ptr<Run>& run);
    void failed(const std::shared_ptr<Run>& run, const Error& error, bool started = true);

    Reply<PanWorkerMessage> toHandler_;
    std::shared_ptr<CurlEngine> engine_;
    std::shared_ptr<WebDavCancelToken> cancel_;
    AuthSchemeMemory schemes_;
};

}  // namespace qm
