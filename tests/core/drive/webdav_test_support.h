#pragma once

#include "support/event_loop.h"
#include "support/test_http_server.h"

#include <QObject>

#include <functional>
#include <optional>

namespace qm::test {

// A test server's options for a loopback address of its own.
inline TestHttpServer::Options serverAt(const QString& address) {
    TestHttpServer::Options options;
    options.address = QHostAddress(address);
    return options;
}

// Starts an operation that answers once through the callback it is given, and waits for it.
template <typename T>
std::optional<T> awaitAnswer(const std::function<void(QObject*, std::function<void(T)>)>& start, int timeoutMs = 30000) {
    QObject receiver;
    std::optional<T> answer;
    start(&receiver, [&answer](T value) { answer = std::move(value); });
    processEventsUntil([&answer] { return answer.has_value(); }, timeoutMs);
    return answer;
}

}  // namespace qm::test
