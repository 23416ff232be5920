/*
 * Turns a handler's calls into jobs for its connection on the server thread. An answer or an abort
 * sets settled_ before its job is posted, which keeps the destructor from adding a 500. The body
 * can be taken once, whole or streamed: if it came with the request it is served from here,
 * otherwise the connection is asked to read it.
 */
#include "core/net/http_server_exchange.h"

namespace qm::httpserver {

ServerExchange::ServerExchange(std::shared_ptr<ServerCore> core, std::shared_ptr<ConnectionBase> connection,
                               std::uint64_t number, HttpRequest request, std::shared_ptr<std::atomic<bool>> answered,
                               std::optional<QByteArray> body)
    : core_(std::move(core)), connection_(std::move(connection)), number_(number), request_(std::move(request)),
      answered_(std::move(answered)), body_(std::move(body)) {}

// A handler that lets go without answering leaves its client a 500. The job holds its own copies
// of connection and number, so it can run after this object is gone.
ServerExchange::~ServerExchange() {
    if (!settled_.load() && !answered_->load()) post([](ConnectionBase& c, std::uint64_t n) { c.respond(n, genericError(500)); });
}

void ServerExchange::respond(HttpResponse response) {
    settled_.store(true);
    post([response = std::move(response)](ConnectionBase& c, std::uint64_t n) mutable { c.respond(n, std::move(response)); });
}

void ServerExchange::respondFile(int status, std::vector<std::pair<std::string, std::string>> headers, const QString& path) {
    settled_.store(true);
    post([status, headers = std::move(headers), path](ConnectionBase& c, std::uint64_t n) mutable {
        c.respondFile(n, status, std::move(headers), path);
    });
}

void ServerExchange::readBodyThen(std::uint64_t limit, BodyReader onRead, QThreadPool& decoders) {
    // The atomic exchange lets one taker through even if two threads race; a later reader is
    // dropped uncalled.
    if (bodyClaimed_.exchange(true)) return;
    if (body_) {
        if (answered_->load()) return;
        // A body exactly at the limit passes: with a limit of 10, 10 bytes are delivered, while 11
        // get a 413 and the reader is handed the error.
        if (static_cast<std::uint64_t>(body_->size()) > limit) {
            respond(genericError(413));
            return deliverBody(core_->context, decoders, std::move(onRead), Error{QStringLiteral("Request body too large")});
        }
        return deliverBody(core_->context, decoders, std::move(onRead), *body_);
    }
    post([limit, onRead = std::move(onRead), pool = &decoders](ConnectionBase& c, std::uint64_t n) mutable {
        c.readBody(n, limit, std::move(onRead), *pool);
    });
}

// When the body is refused here, the sink is finished with the reason and onDone is not called.
void ServerExchange::streamBody(std::shared_ptr<BodySink> sink, std::function<void(Status)> onDone) {
    if (bodyClaimed_.exchange(true)) {
        sink->finish(Error{QStringLiteral("The body was already taken")}, [](Status) {});
        return;
    }
    if (body_) {
        if (answered_->load()) {
            sink->finish(Error{QStringLiteral("The request is no longer open")}, [](Status) {});
            return;
        }
        // At most one read buffer: the sink takes it whole, here and now.
        sink->writeWhole(std::string_view(body_->constData(), static_cast<std::size_t>(body_->size())),
                         onThreadOf(core_->context, std::move(onDone)));
        return;
    }
    // The job takes a copy of sink, since the original is still needed below if the post is
    // refused.
    const bool posted = post([sink, onDone = std::move(onDone)](ConnectionBase& c, std::uint64_t n) mutable {
        c.streamBody(n, std::move(sink), std::move(onDone));
    });
    if (!posted) sink->finish(Error{QStringLiteral("The server has stopped")}, [](Status) {});
}

void ServerExchange::abort() {
    settled_.store(true);
    post([](ConnectionBase& c, std::uint64_t n) { c.abort(n); });
}

}  // namespace qm::httpserver
