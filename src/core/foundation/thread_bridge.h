#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace qm {

// How the server, client and database threads and the transfer workers hand work to the
// application thread (and back): a closure posted to the event loop of the thread that owns
// `context`. State is only ever touched by closures running on the application thread.

// Runs `fn` on the thread of `context`, later, unless `context` is destroyed first.
template <typename Fn>
void postTo(QObject* context, Fn&& fn) {
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
}

// Runs `fn` on the application thread.
template <typename Fn>
void postToApp(Fn&& fn) {
    postTo(QCoreApplication::instance(), std::forward<Fn>(fn));
}

// A one-shot callback that is delivered on the thread of its receiver, whatever thread fulfils
// it. Workers take a Reply<T> and call it once with their result; the receiver going away
// before that simply drops the result.
template <typename T>
class Reply {
public:
    Reply() = default;
    Reply(QObject* receiver, std::function<void(T)> onResult)
        : receiver_(receiver), onResult_(std::make_shared<std::function<void(T)>>(std::move(onResult))) {}

    explicit operator bool() const { return static_cast<bool>(onResult_); }

    void operator()(T value) const {
        if (!onResult_) return;
        QPointer<QObject> receiver = receiver_;
        if (!receiver) return;
        postTo(receiver.data(), [receiver, onResult = onResult_, value = std::move(value)]() mutable {
            if (receiver) (*onResult)(std::move(value));
        });
    }

private:
    QPointer<QObject> receiver_;
    std::shared_ptr<std::function<void(T)>> onResult_;
};

}  // namespace qm
