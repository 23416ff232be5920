/*
 * Removes objects one by one: removeFrom sends a DELETE for the head of the list, and the answer's
 * callback calls it again with the rest. The list, the first error and `done` travel inside that
 * callback, so separate remove calls share none of them.
 */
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
    // A failure without a response says nothing about the object, so it counts as not removed.
    if (failure.response && failure.response->status == 404) return Status();
    return Error{QStringLiteral("the object store did not remove %1: %2").arg(objectOf(address), failure.message)};
}

}  // namespace

ObjectRemover::ObjectRemover()
    : engine_(CurlEngine::create(QStringLiteral("object-store"))), client_(storageClientConfig(), engine_) {}

void ObjectRemover::remove(const QStringList& deleteAddresses, std::function<void(Status)> done) {
    removeFrom(deleteAddresses, Status(), std::move(done));
}

void ObjectRemover::removeFrom(QStringList left, Status first, std::function<void(Status)> done) {
    // An empty list from the caller ends here at once, so `done` can run before remove returns.
    if (left.isEmpty()) {
        done(first);
        return;
    }
    const QString address = left.takeFirst();
    ClientRequest request;
    request.method = "DELETE";
    request.url = address;
    client_.send(std::move(request), &receiver_,
                 [this, address, left = std::move(left), first = std::move(first), done = std::move(done)](
                     const ClientResult& result) mutable {
                     // A failure does not stop the run: if b and c fail out of a, b and c, then c
                     // is still tried and `done` gets the error about b.
                     if (const Status status = removed(address, result); !status && first) first = status;
                     removeFrom(std::move(left), std::move(first), std::move(done));
                 });
}

}  // namespace qm::standin
