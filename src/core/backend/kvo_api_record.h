/*
 * Carries a request from sending to a typed record. record wraps a payload reader into a decode
 * step, exchangeDecoded holds the request back until the token is known if it carries one, and
 * send passes the answer through decode to done. Transport failures go through decode too, so done
 * receives a T on each path.
 */
#pragma once

#include "core/backend/kvo_api.h"
#include "core/backend/kvo_api_requests.h"
#include "core/foundation/decode_pool.h"
#include "core/net/http_client.h"

namespace qm {

template <typename T>
void KvoApi::exchangeDecoded(ClientRequest request, std::function<T(Result<Resp>)> decode, std::function<void(T)> done) {
    // Requests without a token skip the wait, so they can go out before the stored sign-in has
    // been read.
    if (services_.whenTokenKnown && carriesToken(request)) {
        services_.whenTokenKnown(this, [this, request = std::move(request), decode = std::move(decode), done = std::move(done)] {
            send(request, decode, done);
        });
        return;
    }
    send(std::move(request), std::move(decode), std::move(done));
}

template <typename T>
void KvoApi::send(ClientRequest request, std::function<T(Result<Resp>)> decode, std::function<void(T)> done) {
    const std::shared_ptr<const HttpClient> client = services_.client ? services_.client() : nullptr;
    if (!client) {
        done(decode(kvo::missingService("backend client")));
        return;
    }
    client->send(std::move(request), this, [this, decode = std::move(decode), done = std::move(done)](const ClientResult& result) {
        if (!result.ok()) {
            done(decode(Error{result.failure().message}));
            return;
        }
        // The decode step captures the response and the decoder but not this object, so decoding
        // touches no KvoApi state.
        decodeOffThread<T>(this, [response = result.response(), decode] { return decode(readEnvelope(response)); }, done);
    });
}

template <typename T>
Future<RespOf<T>> KvoApi::record(ClientRequest request, const QString& label,
                                 std::function<Result<T>(const OrderedJson&)> read) {
    // The envelope and, when it succeeded, its payload read into the record.
    struct Decoded {
        Result<Resp> envelope;
        // Empty when the exchange failed or the backend refused; otherwise the outcome of the
        // read, which may itself be an error.
        std::optional<Result<T>> value;
    };
    auto [future, promise] = Future<RespOf<T>>::make();
    const auto decode = [read = std::move(read)](Result<Resp> envelope) {
        Decoded decoded{std::move(envelope), std::nullopt};
        if (decoded.envelope.ok() && decoded.envelope->isSuccess()) decoded.value = read(decoded.envelope->data);
        return decoded;
    };
    exchangeDecoded<Decoded>(std::move(request), decode, [label, promise](Decoded decoded) {
        if (!decoded.envelope.ok()) {
            kvo::log().info(label + QStringLiteral(" error："), decoded.envelope.error().message);
            promise.set(RespOf<T>{Resp::failure(decoded.envelope.error().message), std::nullopt});
            return;
        }
        Resp resp = std::move(decoded.envelope).value();
        kvo::logAnswer(label, resp);
        // The exchange worked but the code is not 0, so the backend's own code and msg go to the
        // caller without a value.
        if (!decoded.value) {
            promise.set(RespOf<T>{std::move(resp), std::nullopt});
            return;
        }
        Result<T> value = std::move(*decoded.value);
        // An unreadable payload turns a code 0 answer into a client failure, so a successful resp
        // comes with a value.
        if (!value.ok()) {
            kvo::log().info(label + QStringLiteral(" error："), value.error().message);
            promise.set(RespOf<T>{Resp::failure(value.error().message), std::nullopt});
            return;
        }
        promise.set(RespOf<T>{std::move(resp), std::move(value).value()});
    });
    return future;
}

}  // namespace qm
