#include "core/foundation/thread_bridge.h"

#include <unordered_map>

namespace qm {
namespace {

// The anchor of every object that has one, until the object is destroyed.
struct Anchors {
    std::mutex mutex;
    std::unordered_map<const QObject*, std::shared_ptr<ThreadAnchor>> byObject;
};

Anchors& anchors() {
    static Anchors* const all = new Anchors;  // never destroyed: threads may post while the process ends
    return *all;
}

}  // namespace

std::shared_ptr<const ThreadAnchor> ThreadAnchor::of(QObject* object) {
    Anchors& all = anchors();
    const std::lock_guard lock(all.mutex);
    std::shared_ptr<ThreadAnchor>& anchor = all.byObject[object];
    if (anchor) return anchor;
    anchor = std::make_shared<ThreadAnchor>(object);
    // Emitted by the destructor on the thread that destroys the object, before its memory goes
    // and before its queued events are dropped. Erased here, the address may come back for
    // another object and get an anchor of its own.
    QObject::connect(object, &QObject::destroyed, [object] {
        std::shared_ptr<ThreadAnchor> gone;
        {
            Anchors& all = anchors();
            const std::lock_guard lock(all.mutex);
            const auto found = all.byObject.find(object);
            if (found == all.byObject.end()) return;
            gone = std::move(found->second);
            all.byObject.erase(found);
        }
        gone->forget();
    });
    return anchor;
}

void ThreadAnchor::forget() {
    const std::lock_guard lock(mutex_);
    object_ = nullptr;
}

}  // namespace qm
