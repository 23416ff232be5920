#pragma once

#include "core/foundation/app_thread.h"

#include <QObject>

#include <functional>
#include <source_location>
#include <utility>

namespace qm {

// The signal half of every notifier; templates cannot declare Qt signals themselves.
class NotifierSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// Holds one immutable state record and replaces it whole. Watchers hear of each real change once.
//
//   class SettingsNotifier : public Notifier<SettingsState> { ... setPort(p) { update([&](auto s) {
//       s.port = p; return s; }); } };
//   notifier.watch(widget, [](const SettingsState& s) { ... });   // ends with `widget`
//
// State records are plain values with operator== (field-wise); lives on the application thread,
// and a change from any other thread stops a debug build, naming the function that made it.
template <typename State>
class Notifier : public NotifierSignals {
public:
    explicit Notifier(State initial = State{}, QObject* parent = nullptr)
        : NotifierSignals(parent), state_(std::move(initial)) {}

    const State& state() const { return state_; }

    // Replaces the record; emits `changed` only when the new one differs.
    void setState(State next, std::source_location caller = std::source_location::current()) {
        QM_ASSERT_APP_THREAD_AT(caller);
        if (next == state_) return;
        state_ = std::move(next);
        emit changed();
    }

    // Applies `change` to the record of this moment, so interleaved callers lose no change.
    template <typename Change>
    void update(Change&& change, std::source_location caller = std::source_location::current()) {
        QM_ASSERT_APP_THREAD_AT(caller);
        setState(std::forward<Change>(change)(state_), caller);
    }

    // Changes the record in place, for a large record that a copy per change would cost more than
    // the change itself; `change` answers whether it changed anything, and only then do watchers
    // hear of it.
    template <typename Change>
    void edit(Change&& change, std::source_location caller = std::source_location::current()) {
        QM_ASSERT_APP_THREAD_AT(caller);
        if (std::forward<Change>(change)(state_)) emit changed();
    }

    // Calls `onChange` with each new record until `context` is destroyed or the connection is
    // disconnected.
    QMetaObject::Connection watch(const QObject* context, std::function<void(const State&)> onChange) const {
        return connect(this, &NotifierSignals::changed, context,
                       [this, onChange = std::move(onChange)] { onChange(state_); });
    }

private:
    State state_;
};

}  // namespace qm
