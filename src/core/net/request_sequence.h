#pragma once

#include "core/net/client_response.h"
#include "core/net/curl_transfer.h"

#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class CurlEngine;
struct SequenceCore;

// What the caller of a request sequence learns of it, in the order it happened.
struct SequenceReport {
    enum class Kind {
        started,   // the request at `index` is handed to libcurl
        progress,  // bytes of the request at `index` moved
        ended,     // the request at `index` has its `result`
        over,      // the sequence starts nothing more: every request ended, or it was stopped
    };
    Kind kind = Kind::started;
    std::size_t index = 0;  // position in the sequence; for `over`, how many requests started
    HttpProgress progress = {};
    std::optional<ClientResult> result;
};

// Requests sent one after another on the client thread: each starts as soon as the one before it
// has ended, without a round trip through the caller's thread. Each request keeps its own bounds.
// The caller hands them over a chunk at a time, the next chunk asked for on its thread while the
// client thread still has half a chunk to send, so memory stays bounded however long the sequence
// and steady sending never waits on the caller. The caller learns of them in batches on its
// thread: woken by the first report, then every few milliseconds while reports come. Made by
// `HttpClient::sendInOrder`.
class RequestSequence {
public:
    // Client thread: true ends the sequence after this result (the peer has given up, say).
    using StopsAfter = std::function<bool(const ClientResult&)>;
    // Caller's thread, in batches; the last batch ends with `over`.
    using Reports = std::function<void(std::vector<SequenceReport>)>;
    using LogSink = std::function<void(const QStringList&)>;

    struct Request {
        TransferSettings settings;
        std::optional<HttpFailure> refusal;  // the client refused it: it fails at its turn, unsent
    };
    // Caller's thread: the next requests in order, at most `most`; fewer than `most` ends the
    // sequence after them. Not asked again once it gave fewer, nor once the sequence is withdrawn.
    using Refill = std::function<std::vector<Request>(std::size_t most)>;

    // How many requests the caller is asked for at a time.
    static constexpr std::size_t kChunk = 64;

    // Starts the sequence with the first chunk of `refill`, asked for at once. `receiver` is an
    // object of the caller's thread: reports and refills stop with it. With `httpLog`, each request
    // and its outcome are logged on that thread as they are reported, so the client thread, which
    // the next request waits for, spends nothing on the log.
    static std::shared_ptr<RequestSequence> start(const std::shared_ptr<CurlEngine>& engine, Refill refill,
                                                  QObject* receiver, StopsAfter stopsAfter, Reports reports,
                                                  LogSink httpLog);

    // Any thread. Nothing more starts once this returns, nor is more asked for; the request in
    // flight goes on.
    void stop() const;
    // As `stop`, and the request in flight ends as cancelled.
    void cancel() const;

private:
    explicit RequestSequence(std::shared_ptr<SequenceCore> core) : core_(std::move(core)) {}

    std::shared_ptr<SequenceCore> core_;
};

}  // namespace qm
