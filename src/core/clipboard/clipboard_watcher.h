#pragma once

#include <algorithm>
#include <vector>

namespace qm {

// Told of each change of the system clipboard while the watcher runs.
class ClipboardListener {
public:
    virtual ~ClipboardListener() = default;
    virtual void onClipboardChanged() = 0;
};

// The system clipboard's change watcher; the clipboard sync listens to it. It is started when
// clipboard sync is switched on in the settings and stopped when it is switched off.
class ClipboardWatcher {
public:
    virtual ~ClipboardWatcher() = default;
    virtual void start() = 0;
    virtual void stop() = 0;

    // A listener added twice is told once.
    void addListener(ClipboardListener* listener) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
    }
    void removeListener(ClipboardListener* listener) { std::erase(listeners_, listener); }
    bool hasListeners() const { return !listeners_.empty(); }

protected:
    // Tells every listener; one that removes itself meanwhile is still told this once.
    void notifyListeners() const {
        const std::vector<ClipboardListener*> listeners = listeners_;
        for (ClipboardListener* listener : listeners) listener->onClipboardChanged();
    }

private:
    std::vector<ClipboardListener*> listeners_;
};

}  // namespace qm
