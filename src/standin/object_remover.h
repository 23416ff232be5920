#pragma once

#include "core/foundation/result.h"
#include "core/net/http_client.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace qm::standin {

// Removes objects from users' object stores through presigned DELETE addresses. Answers arrive on
// the thread that made the remover; those still on their way when it goes are dropped.
class ObjectRemover {
public:
    ObjectRemover();

    // Sends a DELETE to each address, one after another (a store is asked for one removal at a
    // time, which file-backed stores need); `done` gets an error naming the first object the store
    // did not remove. An object already gone counts as removed.
    void remove(const QStringList& deleteAddresses, std::function<void(Status)> done);

private:
    void removeFrom(QStringList left, Status first, std::function<void(Status)> done);

    QObject receiver_;
    std::shared_ptr<CurlEngine> engine_;
    HttpClient client_;
};

}  // namespace qm::standin
