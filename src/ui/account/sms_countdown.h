#pragma once

#include <QObject>

#include <functional>

class QTimer;

namespace qm {

// The wait after an SMS code was sent: the label counts from 59s down to 1s, a second a step,
// and then reads the send text again. Parented to its page, it stops with it.
class SmsCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int kLength = 59;

    // `showLabel` gets each label, from the first "59s" to the send text at the end.
    SmsCountdown(std::function<void(const QString& label)> showLabel, QObject* parent);

    void start();
    bool isCounting() const;
    // One second has passed.
    void tick();

private:
    std::function<void(const QString&)> showLabel_;
    QTimer* timer_;
    int counter_ = 0;
};

}  // namespace qm
