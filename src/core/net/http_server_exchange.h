#pragma once

#include "core/net/http_server_core.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <optional>

namespace qm::httpserver {

// A request as its handler sees it. Every call from the handler travels to the connection on the
// server thread, tagged with the request's number.
class ServerExchange final : public HttpExchange {
public:
    // `body`: the whole body when it came with the request.
    ServerExchange(std::shared_ptr<ServerCore> core, std::shared_ptr<ConnectionBase> connection, std::uint64_t number,
                   HttpRequest request, std::shared_ptr<std::atomic<bool>> answered, std::optional<QByteArray> body);
    ~ServerExchange() override;

    const HttpRequest& request() const override { return request_; }
    bool answered() const override { return answered_->load(); }
    void respond(HttpResponse response) override;
    void respondFile(int status, std::vector<std::pair<std::string, std::string>> headers, const QString& path) override;
    using HttpExchange::readBodyThen;
    void readBodyThen(std::uint64_t limit, BodyReader onRead, QThreadPool& decoders) override;
    void streamBody(std::shared_ptr<BodySink> sink, std::function<void(Status)> onDone) override;
    void abort() override;

private:
    template <typename Fn>
    bool post(Fn&& fn) {
        return core_->post([connection = connection_, number = number_, fn = std::forward<Fn>(fn)]() mutable {
            fn(*connection, number);
        });
    }

    std::shared_ptr<ServerCore> core_;
    std::shared_ptr<ConnectionBase> connection_;
    const std::uint64_t number_;
    const HttpRequest request_;
    std::shared_ptr<std::atomic<bool>> answered_;
    const std::optional<QByteArray> body_;
    std::atomic<bool> bodyClaimed_{false};
    // An answer or an abort is on its way to the connection: the fallback 500 is not needed, and
    // posting it would wake the server thread once more for nothing.
    std::atomic<bool> settled_{false};
};

}  // namespace qm::httpserver
