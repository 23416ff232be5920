#pragma once

#include "core/foundation/notifier.h"

#include <functional>
#include <initializer_list>
#include <utility>

namespace qm {

// A notifier whose record is a function of other notifiers' records: computed at construction
// and again whenever one of `inputs` changes (watchers hear only of real changes). Values that
// the function reads but should not react to are simply not listed as inputs.
//
//   DerivedNotifier<bool> animations([&] { return settings.state().enableAnimations && !sleep.state(); },
//                                    {&settings, &sleep});
template <typename State>
class DerivedNotifier : public Notifier<State> {
public:
    DerivedNotifier(std::function<State()> compute, std::initializer_list<const NotifierSignals*> inputs,
                    QObject* parent = nullptr)
        : Notifier<State>(compute(), parent), compute_(std::move(compute)) {
        for (const NotifierSignals* input : inputs) {
            QObject::connect(input, &NotifierSignals::changed, this, [this] { recompute(); });
        }
    }

    // For inputs that are no notifier: call when one of them changed.
    void recompute() { this->setState(compute_()); }

private:
    std::function<State()> compute_;
};

}  // namespace qm
