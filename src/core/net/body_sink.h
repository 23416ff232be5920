#pragma once

#include "core/foundation/result.h"
#include "core/net/chunk_pool.h"

#include <functional>
#include <string_view>
#include <utility>

namespace qm {

// What a sink can take after a chunk: more, nothing until it calls `resume`, or nothing ever
// again because writing failed (the body's outcome then carries that failure).
enum class SinkRoom { more, full, failed };

// Where a streamed request body goes. The server calls it on its own thread, one call at a time;
// an implementation must never block that thread. A small body the server has already read is
// handed over whole (`writeWhole`) on the thread that asked for it.
class BodySink {
public:
    virtual ~BodySink() = default;

    // Takes the next chunk (copied before returning). Answers `full` when the sink holds as much as
    // it will buffer: the server then stops reading the socket until `resume` is called, from any
    // thread, once the sink has drained (or has failed). Answers `failed` once a write has failed:
    // the server then stops reading the body and finishes it at once.
    virtual SinkRoom write(std::string_view chunk, std::function<void()> resume) = 0;

    // Takes the next chunk in the pooled buffer it was read into, answering like `write`. A sink
    // that queues chunks keeps the buffer itself instead of a copy, and gives it back once written;
    // `resume` is copied only when the answer is `full`. By default the chunk is copied by `write`.
    virtual SinkRoom writeChunk(PooledChunk chunk, const std::function<void()>& resume) {
        return write(chunk.bytes(), resume);
    }

    // Ends the body: `bodyStatus` tells whether it arrived whole. `done` is called once, from any
    // thread, when everything is written and closed (or removed after a failure) with the outcome.
    virtual void finish(Status bodyStatus, std::function<void(Status)> done) = 0;

    // Takes a whole body that is already in memory (at most one read buffer) and ends it. A sink
    // may write it at once on the calling thread: for a small body that costs less than handing
    // it to another thread and back. `done` is called once, possibly before this returns.
    virtual void writeWhole(std::string_view body, std::function<void(Status)> done) {
        write(body, [] {});
        finish(Status(), std::move(done));
    }
};

}  // namespace qm
