/*
 * Counts down once a second and writes the remaining time, then the send text, through
 * `showLabel_`. `start` begins a run, `tick` advances it, and the timer's own state tells whether
 * one is under way.
 */
#include "ui/account/sms_countdown.h"

#include "core/i18n/translations.h"

#include <QTimer>

namespace qm {

SmsCountdown::SmsCountdown(std::function<void(const QString&)> showLabel, QObject* parent)
    : QObject(parent), showLabel_(std::move(showLabel)), timer_(new QTimer(this)) {
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &SmsCountdown::tick);
}

void SmsCountdown::start() {
    counter_ = 0;
    // Shown at once, since the first tick comes a second later.
    showLabel_(QString::number(kLength - counter_) + u's');
    // Starting an active timer restarts it, so a second `start` begins a full count again.
    timer_->start();
}

bool SmsCountdown::isCounting() const { return timer_->isActive(); }

void SmsCountdown::tick() {
    ++counter_;
    if (counter_ < kLength) return showLabel_(QString::number(kLength - counter_) + u's');
    // Stopped before the label changes, so `isCounting` is already false when the callback runs.
    timer_->stop();
    showLabel_(t().general.sendVerificationCode());
}

}  // namespace qm
