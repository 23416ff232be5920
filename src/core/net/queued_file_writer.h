#pragma once

#include "core/foundation/result.h"
#include "core/net/body_sink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qm {

// A body sink that writes to a file on the one disk thread all bodies share, buffering at most
// `maxQueuedBytes`: when the disk is slower than the network, `write` answers `full` and the
// server stops reading until the queue has drained to half. After a failed write the rest of the
// queue is dropped and `write` answers `failed`. The file is opened on the disk thread as soon as
// the writer is made (a whole body too is handed over there, never written on the calling thread)
// and closed when the body ends.
class QueuedFileWriter final : public BodySink {
public:
    struct Options {
        std::size_t maxQueuedBytes = 4 * 1024 * 1024;
        // Called on the disk thread after each write with the bytes written so far.
        std::function<void(std::uint64_t written)> onProgress;
        // The most bytes the body may have: a longer one fails at the first byte past it and
        // `write` answers `failed`, so the server reads no more of it.
        std::optional<std::uint64_t> maxBodyBytes;
    };
    // Makes the file on the disk thread: its open descriptor, or why there is none (the body then
    // fails like a failed write). Not called for a body that ends badly before it could run.
    using Opener = std::function<Result<int>()>;

    QueuedFileWriter(int fd, Options options);
    QueuedFileWriter(Opener open, Options options);
    ~QueuedFileWriter() override;

    // Whether any writer's body is still open (being written, or waiting for more of it).
    static bool anyOpen();

    SinkRoom write(std::string_view chunk, std::function<void()> resume) override;
    SinkRoom writeChunk(PooledChunk chunk, const std::function<void()>& resume) override;
    void finish(Status bodyStatus, std::function<void(Status)> done) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace qm
