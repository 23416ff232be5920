#pragma once

#include "core/backend/kvo_api.h"
#include "core/backend/kvo_api_requests.h"

namespace qm {

template <typename T>
Future<RespOf<T>> KvoApi::record(ClientRequest request, const QString& label,
                                 std::function<Result<T>(const OrderedJson&)> read) {
    auto [future, promise] = Future<RespOf<T>>::make();
    exchange(std::move(request), [label, read = std::move(read), promise](Result<Resp> answer) {
        if (!answer.ok()) {
            kvo::log().info(label + QStringLiteral(" error："), answer.error().message);
            promise.set(RespOf<T>{Resp::failure(answer.error().message), std::nullopt});
            return;
        }
        Resp resp = std::move(answer).value();
        kvo::logAnswer(label, resp);
        if (!resp.isSuccess()) {
            promise.set(RespOf<T>{std::move(resp), std::nullopt});
            return;
        }
        Result<T> value = read(resp.data);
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
