#pragma once

#include "core/foundation/thread_bridge.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qm {

// A result that another thread produces later. The producer keeps the Promise, the caller gets
// the Future and attaches one continuation with `then`; the continuation always runs on the
// receiver's thread, from its event loop, whichever comes first: the value or the `then`.
// A Future nobody attaches to simply drops its value.
template <typename T>
class Promise;

template <typename T>
class Future {
public:
    // Delivers the value once to `onValue` on the thread of `receiver`, unless the receiver is
    // destroyed before that.
    void then(QObject* receiver, std::function<void(T)> onValue) const {
        Reply<T> reply(receiver, std::move(onValue));
        std::unique_lock lock(state_->mutex);
        if (state_->value) {
            T value = std::move(*state_->value);
            state_->value.reset();
            lock.unlock();
            reply(std::move(value));
            return;
        }
        state_->reply = std::move(reply);
    }

    // A new pair sharing one state.
    static std::pair<Future, Promise<T>> make() {
        auto state = std::make_shared<State>();
        return {Future(state), Promise<T>(state)};
    }

private:
    friend class Promise<T>;

    struct State {
        std::mutex mutex;
        std::optional<T> value;
        Reply<T> reply;
    };

    explicit Future(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

template <typename T>
class Promise {
public:
    // Fulfils the future; call once. Safe from any thread.
    void set(T value) const {
        std::unique_lock lock(state_->mutex);
        if (state_->reply) {
            Reply<T> reply = std::move(state_->reply);
            state_->reply = Reply<T>();
            lock.unlock();
            reply(std::move(value));
            return;
        }
        state_->value = std::move(value);
    }

private:
    friend class Future<T>;
    using State = typename Future<T>::State;

    explicit Promise(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

// A future that already holds its value.
template <typename T>
Future<T> ready(T value) {
    auto [future, promise] = Future<T>::make();
    promise.set(std::move(value));
    return future;
}

}  // namespace qm
