#pragma once

namespace qm {

// The system clipboard's change watcher; the clipboard sync listens to it. The settings store
// starts it when clipboard sync is switched on and stops it when it is switched off.
class ClipboardWatcher {
public:
    virtual ~ClipboardWatcher() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

}  // namespace qm
