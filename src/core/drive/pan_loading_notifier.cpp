/*
 * Drives a folder-loading bar from a timer, not from real progress. Starting a load resets the
 * bar, finishing it starts the timer, and each tick adds a step until the bar is full and goes
 * idle.
 */
#include "core/drive/pan_loading_notifier.h"

namespace qm {
namespace {

constexpr int kFillTickMs = 10;
constexpr double kFillStep = 1.0 / 36;

}  // namespace

PanLoadingNotifier::PanLoadingNotifier() {
    fill_.setInterval(kFillTickMs);
    QObject::connect(&fill_, &QTimer::timeout, this, [this] {
        const double progress = state().progress + kFillStep;
        if (progress >= 1) {
            fill_.stop();
            setState(LoadingState{});
            return;
        }
        setState(LoadingState{state().state, progress, QString(), fillingFor_});
    });
}

void PanLoadingNotifier::setProgress(const QString& clientId) { setState(LoadingState{1, 0, QString(), clientId}); }

void PanLoadingNotifier::setFinish(const QString& clientId) {
    // Kept because each tick builds a whole new state and must name the drive again.
    fillingFor_ = clientId;
    fill_.start();
}

void PanLoadingNotifier::setFail() { setState(LoadingState{-1, 0, QString(), std::nullopt}); }

}  // namespace qm
