#pragma once

#include "core/net/request_bounds.h"

#include <chrono>

namespace qm::test {

// Bounds for a test's own client: far past what a local server takes, yet a hung test ends.
inline constexpr RequestBounds kTestClientBounds{.connect = std::chrono::seconds(10),
                                                 .idle = std::chrono::seconds(30),
                                                 .total = std::chrono::seconds(60),
                                                 .answer = AnswerCap(64 * 1024 * 1024)};

}  // namespace qm::test
