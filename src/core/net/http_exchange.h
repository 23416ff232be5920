#pragma once

#include "core/foundation/decode_pool.h"
#include "core/foundation/result.h"
#include "core/net/body_sink.h"
#include "core/net/http_message.h"

#include <QString>

#include <functional>
#include <memory>

namespace qm {

// One request in progress, handed to a route handler on the application thread. The handler
// answers at once or later (from any thread); only the first answer counts. An exchange dropped
// without an answer is answered with the generic 500, so no client is ever left hanging.
class HttpExchange {
public:
    virtual ~HttpExchange() = default;

    virtual const HttpRequest& request() const = 0;

    // Sends the answer. For a HEAD request only the status and headers go out.
    virtual void respond(HttpResponse response) = 0;

    // Streams the file at `path` as the body (read on the server thread).
    virtual void respondFile(int status, std::vector<std::pair<std::string, std::string>> headers,
                             const QString& path) = 0;

    // Reads the whole body, at most `limit` bytes (a larger one is answered 413 by the server
    // itself), and decodes it with `decode` on a thread of `decoders`, neither the application
    // thread nor the server's, so a large body from anyone stalls no route; `onDecoded` gets the
    // record on the application thread.
    template <typename T>
    void readDecodedBody(std::uint64_t limit, std::function<Result<T>(const QByteArray&)> decode,
                         std::function<void(Result<T>)> onDecoded, QThreadPool& decoders = decodePool()) {
        readBodyThen(
            limit,
            [decode = std::move(decode), onDecoded = std::move(onDecoded)](Result<QByteArray> body) mutable {
                auto decoded = std::make_shared<Result<T>>(body ? decode(*body) : Result<T>(body.error()));
                return std::function<void()>([onDecoded = std::move(onDecoded), decoded] { onDecoded(std::move(*decoded)); });
            },
            decoders);
    }

    // Reads the whole body (at most `limit` bytes) and calls `onRead` with it on a thread of
    // `decoders` (see decode_pool.h); what `onRead` returns then runs on the application thread.
    virtual void readBodyThen(std::uint64_t limit, std::function<std::function<void()>(Result<QByteArray>)> onRead,
                              QThreadPool& decoders) = 0;
    void readBodyThen(std::uint64_t limit, std::function<std::function<void()>(Result<QByteArray>)> onRead) {
        readBodyThen(limit, std::move(onRead), decodePool());
    }

    // Streams the body into `sink` on the server thread (a small body that came with the request
    // goes to the sink whole, on the calling thread); `onDone` runs on the application thread once
    // the sink has finished, with the outcome of reading and writing.
    virtual void streamBody(std::shared_ptr<BodySink> sink, std::function<void(Status)> onDone) = 0;

    // Whether an answer was already given (by the handler or by the server).
    virtual bool answered() const = 0;

    // Ends the request at once without an answer: the connection is closed, and a body still
    // arriving is cut there, its sink finishing with an error.
    virtual void abort() = 0;
};

using HttpHandler = std::function<void(const std::shared_ptr<HttpExchange>&)>;

}  // namespace qm
