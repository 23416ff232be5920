#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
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

// What posts to one thread's objects go through: an object of that thread, known for exactly as
// long as it lives. A worker thread's event dispatcher ends with the thread, so holding its
// address would post into freed memory afterwards; the anchor learns of the end under the same
// lock that each post holds, so a post is either queued before the end (and dropped with the
// dispatcher's queue) or not made at all. One anchor per object, shared by every target.
class ThreadAnchor {
public:
    // The anchor of `object`, which must be alive now; it stays valid after `object` is gone.
    static std::shared_ptr<const ThreadAnchor> of(QObject* object);

    explicit ThreadAnchor(QObject* object) : object_(object) {}

    // Runs `fn` on the object's thread, later, unless the object is gone first.
    template <typename Fn>
    void post(Fn&& fn) const {
        const std::lock_guard lock(mutex_);
        if (object_) postTo(object_, std::forward<Fn>(fn));
    }

private:
    void forget();

    mutable std::mutex mutex_;
    QObject* object_;  // guarded by `mutex_`; null once the object is being destroyed
};

// A receiver that other threads post to while it may be destroyed on its own thread. A worker
// must not even hand a destroyed object to the event loop, and checking a QPointer on the worker
// leaves a gap between the check and the post; so the post goes to the anchor of an object of
// the receiver's thread that stays until that thread ends, and the receiver is looked at only there.
// Made on the receiver's thread (or while the receiver and its thread surely live).
class ThreadTarget {
public:
    ThreadTarget() = default;
    explicit ThreadTarget(QObject* receiver) : receiver_(receiver), anchor_(anchorOf(receiver)) {}

    // Runs `fn` on the receiver's thread, later, unless the receiver (or its thread) is gone by then.
    template <typename Fn>
    void post(Fn&& fn) const {
        if (!anchor_) return;
        anchor_->post([receiver = receiver_, fn = std::forward<Fn>(fn)]() mutable {
            if (receiver) fn();
        });
    }

    // Where the receiver is already known to be gone; anything else is only known on its thread.
    bool gone() const { return receiver_.isNull(); }

private:
    static std::shared_ptr<const ThreadAnchor> anchorOf(QObject* receiver) {
        if (!receiver) return nullptr;
        QThread* thread = receiver->thread();
        QCoreApplication* app = QCoreApplication::instance();
        if (app && thread == app->thread()) return ThreadAnchor::of(app);
        // A worker thread's event dispatcher lives as long as its event loop can run.
        if (QAbstractEventDispatcher* dispatcher = thread ? thread->eventDispatcher() : nullptr)
            return ThreadAnchor::of(dispatcher);
        return ThreadAnchor::of(receiver);
    }

    QPointer<QObject> receiver_;
    std::shared_ptr<const ThreadAnchor> anchor_;
};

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
        if (!onResult_ || receiver_.gone()) return;
        receiver_.post([onResult = onResult_, value = std::move(value)]() mutable { (*onResult)(std::move(value)); });
    }

private:
    ThreadTarget receiver_;
    std::shared_ptr<std::function<void(T)>> onResult_;
};

}  // namespace qm
