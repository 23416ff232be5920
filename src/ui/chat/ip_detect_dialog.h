#pragma once

#include "core/db/cloud_msg_data.h"
#include "core/foundation/future.h"
#include "core/foundation/logger.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qm {

// The waits of the address detection. Tests replace it to step through time by hand.
class DetectionClock {
public:
    virtual ~DetectionClock() = default;
    // Calls `fire` once, `ms` from now, unless `context` is gone by then.
    virtual void after(int ms, QObject* context, std::function<void()> fire) = 0;
};

// The application's timers.
class TimerDetectionClock : public DetectionClock {
public:
    void after(int ms, QObject* context, std::function<void()> fire) override;
};

// What the detection reaches outside itself; every member must be set.
struct IpDetectServices {
    // The LAN probe of the device's is-connect route (the slow client).
    std::function<void(const Device&, std::function<void(bool)>)> isConnect;
    // The LAN record of an own device, else its cloud record; none when neither knows it.
    std::function<std::optional<Device>(const QString& did)> getParcelnetDevice;
    // Asks the device for its addresses over the messaging channel; none when that could not go.
    std::function<Future<std::optional<CloudMsgData>>(const Device& self, const Device& peer)> requestIPDetect;
    // The device's reply to request `msgId`, once it came.
    std::function<std::optional<CloudMsgData>(const QString& msgId)> getMsgByMsgId;
    std::function<Status(const Device&)> registerDevice;
    std::shared_ptr<DetectionClock> clock = std::make_shared<TimerDetectionClock>();
};

// Finds out whether an own device answers on the LAN before a LAN send: it probes the address
// known for it, and when that fails asks the device for its current addresses, waits up to five
// seconds for the reply and probes the fresh address. The completion gets the device to use and
// whether it answered, at most once and never after a cancel; the dialog then closes by itself,
// at once after a first probe that answered, else after a three-second countdown.
class IpDetectDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxPolls = 5;
    static constexpr int kPollMs = 1000;
    static constexpr int kFailureMs = 2000;
    static constexpr int kResultMs = 1000;
    static constexpr int kCountdownSeconds = 3;

    using Completion = std::function<void(const Device& device, bool reachable)>;

    IpDetectDialog(Device self, Device target, Completion onComplete, IpDetectServices services,
                   QWidget* parent = nullptr);

    // Shows the dialog over `parent`, runs the detection and waits until the dialog is closed.
    static void run(QWidget* parent, const Device& self, const Device& target, Completion onComplete,
                    IpDetectServices services);

    // Starts the detection; the dialog does this once its first frame is shown.
    void startDetection();

    QString statusText() const;
    bool isDetecting() const { return detecting_; }
    bool isCountdownShown() const { return countdownShown_; }
    int countdown() const { return countdown_; }
    int pollCount() const { return pollCount_; }
    const std::optional<Device>& detectedDevice() const { return detected_; }
    QProgressBar* progressBar() const { return progress_; }
    QWidget* deviceCard() const { return card_; }
    QLabel* countdownBanner() const { return banner_; }
    QPushButton* actionButton() const { return action_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    // The detection could not be carried out: shows why and completes unreachable.
    void failDetection(const QString& error);
    void startPollingDetection(const CloudMsgData& request);
    void pollTick(const CloudMsgData& request, int generation);
    void handleReply(const CloudMsgData& reply);
    void completeDetection(const Device& device, bool reachable, bool needCountDown = true);
    void startCountdown();
    void countdownTick(int generation);
    void cancelDetection();
    // Runs `fire` after `ms` unless the detection was cancelled or the dialog closed meanwhile.
    void afterUnlessCancelled(int ms, std::function<void()> fire);
    void setStatus(const QString& text);
    void refresh();

    Device self_;
    Device target_;
    Completion onComplete_;
    IpDetectServices services_;
    bool started_ = false;
    bool detecting_ = false;
    bool cancelled_ = false;
    bool closed_ = false;
    std::optional<Device> detected_;
    bool reachable_ = false;
    int pollCount_ = 0;
    int pollGeneration_ = 0;  // a stopped poll timer's pending tick does nothing
    bool countdownShown_ = false;
    int countdown_ = kCountdownSeconds;
    int countdownGeneration_ = 0;

    QProgressBar* progress_;
    QLabel* status_;
    QWidget* card_;
    QLabel* cardText_;
    QLabel* banner_;
    QPushButton* action_;
    Logger log_{QStringLiteral("IpDetectDialog")};
};

}  // namespace qm
