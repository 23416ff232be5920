#pragma once

#include "core/net/http_exchange.h"

#include <atomic>
#include <memory>

namespace qm {

// Who answers an upload once its body is written. The disk thread answers 200 itself as soon as
// the file is in place, rather than waiting for a pass of the application thread (a thread
// wake-up per file, while the sender waits for the answer to send its next file); but only while
// the session still wants the file and has files left to begin (the last files are answered once
// the session has ended), which the application thread alone knows and withdraws.
// Whoever decides first answers; the other leaves the answer alone.
class UploadAnswer {
public:
    explicit UploadAnswer(std::shared_ptr<HttpExchange> exchange) : exchange_(std::move(exchange)) {}

    // Disk thread, once the complete file is in place and its outcome is on its way to the
    // application thread: answers 200 unless the answer was withdrawn or taken.
    void answerPlaced();
    // Application thread, when the session stops wanting the file or the outcome is here: takes
    // the answer for the application thread; false when the disk thread has given it already.
    bool take();

private:
    enum class Answerer { undecided, application, disk };

    std::atomic<Answerer> answerer_{Answerer::undecided};
    const std::shared_ptr<HttpExchange> exchange_;
};

}  // namespace qm
