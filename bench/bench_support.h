#pragma once

#include "core/foundation/future.h"

#include <QEventLoop>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace qm::bench {

// Waits, running the event loop, for the value of a future.
template <typename T>
T wait(const Future<T>& future) {
    QEventLoop loop;
    std::optional<T> value;
    future.then(&loop, [&](T result) {
        value = std::move(result);
        loop.quit();
    });
    if (!value) loop.exec();
    return std::move(*value);
}

// Ends the benchmark with a message when a step failed.
inline void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

}  // namespace qm::bench
