#pragma once

#include "core/net/body_sink.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace qm {

// A body sink that writes to an open file descriptor on the one disk thread all bodies share,
// buffering at most `maxQueuedBytes`: when the disk is slower than the network, `write` answers
// false and the server stops reading until the queue has drained to half. The descriptor is
// closed when the body ends.
class QueuedFileWriter final : public BodySink {
public:
    struct Options {
        std::size_t maxQueuedBytes = 4 * 1024 * 1024;
        // Called on the disk thread after each write with the bytes written so far.
        std::function<void(std::uint64_t written)> onProgress;
    };

    QueuedFileWriter(int fd, Options options);
    ~QueuedFileWriter() override;

    bool write(std::string_view chunk, std::function<void()> resume) override;
    void finish(Status bodyStatus, std::function<void(Status)> done) override;
    // Writes and closes the file on the calling thread when nothing of this body is queued.
    void writeWhole(std::string_view body, std::function<void(Status)> done) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace qm
