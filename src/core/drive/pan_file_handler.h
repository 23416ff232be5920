#pragma once

#include "core/drive/pan_isolate_data.h"
#include "core/drive/pan_worker.h"
#include "core/foundation/progress_log_steps.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <optional>

namespace qm {

class PanFileStateNotifier;

// What a handler reaches on the application thread.
struct PanFileHandlerServices {
    PanFileStateNotifier* fileStates = nullptr;
    std::function<void(const QString& text)> showToast;
    // A finished transfer: the drive's shown folder may list it now.
    std::function<void(const PanIsolateData& task)> transferDone;
    // A transfer's request reached the drive's server or could not connect to it.
    std::function<void(const QString& driveId, bool reached)> serverReach;
};

// The application side of one worker: hands it one task at a time and turns its messages into
// transfer state and toasts. Made on first need for a server and account and kept until the end.
class PanFileHandler : public QObject {
    Q_OBJECT
public:
    PanFileHandler(PanFileHandlerServices services, std::optional<PanIsolateData> task = std::nullopt);
    ~PanFileHandler() override;

    void addTask(const PanIsolateData& task);
    void cancelTask();

    bool busy() const { return busy_; }
    bool cancelled() const { return cancelled_; }
    // The task last handed over; kept after its result until the next one.
    const std::optional<PanIsolateData>& currentTask() const { return currentTask_; }

private:
    void onMessage(const PanWorkerMessage& message);
    void onResult(const PanTaskResult& result);
    void send(const PanIsolateData& task);

    PanFileHandlerServices services_;
    QThread thread_;
    PanWorker* worker_ = nullptr;  // lives on `thread_`
    bool ready_ = false;  // the worker said it is there
    bool busy_ = false;
    bool cancelled_ = false;
    std::optional<PanIsolateData> currentTask_;
    ProgressLogSteps progressLog_;
};

}  // namespace qm
