#include "standin/object_remover.h"

#include <QUrl>

namespace qm::standin {
namespace {

HttpClientConfig storageClientConfig() {
    return HttpClientConfig{.name = QStringLiteral("object-store"),
                            .bounds = {.connect = std::chrono::seconds(10),
                                       .idle = std::chrono::seconds(10),
                                       .total = std::chrono::seconds(30),
                                       // a DELETE answers with nothing, or a short error document
                                       .answer = AnswerCap(64 * 1024)}};
}

// The address without its signature, for messages.
QString objectOf(const QString& address) {
    return QUrl(address).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
}

// Whether the store no longer holds the object after this answer.
Status removed(const QString& address, const ClientResult& result) {
    if (result.ok()) return Status();
    const HttpFailure& failure = result.failure();
    if (failure.response && failure.response->status == 404) return Status();
    return Error{QStringLiteral("the object store did not remove %1: %2").arg(objectOf(address), failure.message)};
}

}  // namespace

ObjectRemover::ObjectRemover()
    : engine_(CurlEngine::create(QStringLiteral("object-store"))), client_(storageClientConfig(), engine_) {}

void ObjectRemover::remove(const QStringList& deleteAddresses, std::function<void(Status)> done) {
    if (deleteAddresses.isEmpty()) {
        done(Status());
        return;
    }
    struct Outcome {
        qsizetype pending;
        Status first;
        std::function<void(Status)> done;
    };
    auto outcome = std::make_shared<Outcome>(Outcome{deleteAddresses.size(), Status(), std::move(done)});
    for (const QString& address : deleteAddresses) {
        ClientRequest request;
        request.method = "DELETE";
        request.url = address;
        client_.send(std::move(request), &receiver_, [outcome, address](const ClientResult& result) {
            if (const Status status = removed(address, result); !status && outcome->first) outcome->first = status;
            if (--outcome->pending == 0) outcome->done(outcome->first);
        });
    }
}

}  // namespace qm::standin
