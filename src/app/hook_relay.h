#pragma once

#include <functional>
#include <utility>

namespace qm {

// A function that calls what `hook` holds at the time of the call, and `otherwise` while it holds
// nothing. A lower setup hands these to its services for what a setup above it sets later (and
// takes back when it goes), so neither the order of making nor of ending can leave a dangling call.
template <typename R, typename... Args, typename Otherwise>
std::function<R(Args...)> relay(const std::function<R(Args...)>& hook, Otherwise otherwise) {
    return [&hook, otherwise = std::move(otherwise)](Args... args) -> R {
        if (hook) return hook(std::forward<Args>(args)...);
        return otherwise();
    };
}

}  // namespace qm
