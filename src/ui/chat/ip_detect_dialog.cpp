/*
 * Finds out whether a device can be reached over the LAN, shows the steps in a dialog and hands
 * the outcome to a completion callback. It first probes the device as known; if that fails, it
 * sends a request for the device's addresses, polls for the reply, registers the device described
 * there and probes that one. Outcomes stay readable for a short delay before completeDetection
 * reports them and closes the dialog or starts a countdown. The steps are asynchronous, so late
 * ones are dropped by the cancelled_ and closed_ flags and by generation counters for polling and
 * countdown.
 */
#include "ui/chat/ip_detect_dialog.h"

#include "core/foundation/json_fields.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/chat/bubble_colors.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {

// The context ties the timer to an object: if that object is destroyed first, the function does
// not run. The dialog passes itself, so its pending steps end with it.
void TimerDetectionClock::after(int ms, QObject* context, std::function<void()> fire) {
    QTimer::singleShot(ms, context, std::move(fire));
}

// cardText_ is created as a child of card_, so card_ has to be initialized before it.
IpDetectDialog::IpDetectDialog(Device self, Device target, Completion onComplete, IpDetectServices services,
                               QWidget* parent)
    : QDialog(parent),
      self_(std::move(self)),
      target_(std::move(target)),
      onComplete_(std::move(onComplete)),
      services_(std::move(services)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      card_(new QWidget(this)),
      cardText_(new QLabel(card_)),
      banner_(new QLabel(this)),
      action_(new QPushButton(this)) {
    setObjectName(QStringLiteral("ipDetectDialog"));
    setWindowTitle(t().general.ipDetection());
    setAccessibleName(t().general.ipDetection());
    setMinimumWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);

    // An empty range makes Qt show a busy bar with no fixed position, as the length of the
    // detection is not known.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(4);
    progress_->setAccessibleName(t().general.detectingLanIp());
    column->addWidget(progress_);

    status_->setObjectName(QStringLiteral("ipDetectStatus"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    setTextStyle(status_, 14);
    column->addWidget(status_);

    card_->setObjectName(QStringLiteral("ipDetectDevice"));
    card_->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card by its object name, so the background does not spread to the
    // label inside.
    card_->setStyleSheet(QStringLiteral("#ipDetectDevice { background: %1; border-radius: 8px; }")
                             .arg(cssColor(bubbleColors(this, false).fill)));
    auto* cardColumn = new QVBoxLayout(card_);
    cardText_->setWordWrap(true);
    cardText_->setTextFormat(Qt::RichText);
    cardText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cardColumn->addWidget(cardText_);
    column->addWidget(card_);

    banner_->setObjectName(QStringLiteral("ipDetectCountdown"));
    banner_->setWordWrap(true);
    banner_->setTextFormat(Qt::PlainText);
    banner_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 8px; }")
                               .arg(cssColor(bubbleColors(this, true).fill)));
    column->addWidget(banner_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    action_->setObjectName(QStringLiteral("ipDetectAction"));
    action_->setFocusPolicy(Qt::StrongFocus);
    // One button with two roles: it cancels while detection runs and otherwise closes. Raising the
    // generation makes a countdown tick that is still pending return without effect.
    connect(action_, &QPushButton::clicked, this, [this] {
        if (detecting_) return cancelDetection();
        ++countdownGeneration_;
        closed_ = true;
        accept();
    });
    actions->addWidget(action_);
    column->addLayout(actions);
    refresh();
}

// Blocks in a nested event loop until the dialog closes; the completion callback runs inside that
// loop. The dialog lives on the stack, so it is gone once this returns.
void IpDetectDialog::run(QWidget* parent, const Device& self, const Device& target, Completion onComplete,
                         IpDetectServices services) {
    IpDetectDialog dialog(self, target, std::move(onComplete), std::move(services), parent);
    dialog.exec();
}

QString IpDetectDialog::statusText() const { return status_->text(); }

void IpDetectDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Deferred until the show event has returned. Two show events could both queue a start before
    // the first runs; the check in startDetection lets only one through.
    if (!started_) QTimer::singleShot(0, this, &IpDetectDialog::startDetection);
}

// A tap outside does not close it; Escape is the cancel while detecting, else the close.
void IpDetectDialog::reject() {
    if (detecting_) return cancelDetection();
    ++countdownGeneration_;
    closed_ = true;
    QDialog::reject();
}

void IpDetectDialog::startDetection() {
    if (started_) return;
    started_ = true;
    detecting_ = true;
    setStatus(t().general.detectingLanIp());
    // The device held by the service under the same id is preferred to the one passed in. The
    // failure paths before a reply is read still report target_.
    const Device probed = services_.getParcelnetDevice(target_.did.value_or(QString())).value_or(target_);
    QPointer<IpDetectDialog> alive(this);
    services_.isConnect(probed, [this, alive, probed](bool reachable) {
        // The answer can come after the dialog is destroyed, so alive is tested first; the flags
        // behind it are members.
        if (!alive || cancelled_ || closed_) return;
        reachable_ = reachable;
        if (reachable) {
            setStatus(t().general.lanCanConnect());
            detected_ = probed;
            // setStatus already refreshed, but before detected_ was set; the card needs this
            // second call to appear.
            refresh();
            // The last argument turns the countdown off: a device reachable at once is reported
            // and the dialog closes right after.
            afterUnlessCancelled(kResultMs, [this, probed] { completeDetection(probed, true, false); });
            return;
        }
        setStatus(t().general.currentIpCannotConnect());
        // Only a device with an id can be asked for its addresses; without one the detection
        // failed for a reason of its own, not for want of an answer.
        if (!self_.did || self_.did->isEmpty()) return failDetection(QStringLiteral("this device has no device id"));
        if (!probed.did || probed.did->isEmpty()) {
            return failDetection(QStringLiteral("the device \"%1\" has no device id").arg(probed.alias));
        }
        services_.requestIPDetect(self_, probed).then(this, [this](const std::optional<CloudMsgData>& request) {
            if (cancelled_ || closed_) return;
            if (!request) {
                setStatus(t().general.probeRequestFailed());
                afterUnlessCancelled(kFailureMs, [this] { completeDetection(target_, false); });
                return;
            }
            startPollingDetection(*request);
        });
    });
}

// Shared end for failures found before a request is sent: the error is logged and shown, and after
// the delay the original target is reported as unreachable.
void IpDetectDialog::failDetection(const QString& error) {
    log_.severe(QStringLiteral("IP探测过程中出现异常"), error);
    setStatus(t().general.detectionException() + isolateValue(error));
    afterUnlessCancelled(kFailureMs, [this] { completeDetection(target_, false); });
}

// Each polling run takes a new generation, so ticks left from an earlier run no longer match and
// stop. The first lookup happens after one interval, not at once.
void IpDetectDialog::startPollingDetection(const CloudMsgData& request) {
    const int generation = ++pollGeneration_;
    services_.clock->after(kPollMs, this, [this, request, generation] { pollTick(request, generation); });
}

void IpDetectDialog::pollTick(const CloudMsgData& request, int generation) {
    if (generation != pollGeneration_ || cancelled_ || closed_) return;
    ++pollCount_;
    // Counted before the comparison, so exactly kMaxPolls lookups are made. With a limit of 3,
    // ticks 1 to 3 look for the reply and tick 4 gives up without looking.
    if (pollCount_ > kMaxPolls) {
        ++pollGeneration_;
        setStatus(t().general.getDeviceIpFailed());
        afterUnlessCancelled(kFailureMs, [this] { completeDetection(target_, false); });
        return;
    }
    setStatus(t().ipDetect.attempt(pollCount_, kMaxPolls));
    const std::optional<CloudMsgData> reply = services_.getMsgByMsgId(request.msgId);
    if (!reply) {
        // Each tick schedules the next only after its own lookup came back empty, so there is one
        // pending tick at most per run.
        services_.clock->after(kPollMs, this, [this, request, generation] { pollTick(request, generation); });
        return;
    }
    // Stopped before the steps that follow, so no poll overlaps the final probe.
    ++pollGeneration_;
    handleReply(*reply);
}

// Takes the reply through parsing, display, registration and a final probe, in that order. A
// failure before the probe ends in the local fail, which reports the original target instead of
// the device from the reply.
void IpDetectDialog::handleReply(const CloudMsgData& reply) {
    const auto fail = [this](const QString& error) {
        log_.severe(QStringLiteral("解析设备信息失败"), error);
        setStatus(t().general.parseDeviceInfoFailed() + isolateValue(error));
        afterUnlessCancelled(kFailureMs, [this] { completeDetection(target_, false); });
    };
    const Result<OrderedJson> json = parseJsonObject(reply.msgData.toUtf8());
    if (!json) return fail(json.error().message);
    const Result<Device> fresh = Device::fromJson(*json);
    if (!fresh) return fail(fresh.error().message);
    const Device device = *fresh;
    setStatus(t().ipDetect.gotAddress(device.showAllIPs()));
    // Shown before registration, so the found addresses stay visible even if that fails.
    // reachable_ is still false from the first probe, so the card says it cannot connect until the
    // second one answers.
    detected_ = device;
    refresh();
    if (const Status registered = services_.registerDevice(device); !registered) {
        return fail(registered.error().message);
    }
    QPointer<IpDetectDialog> alive(this);
    services_.isConnect(device, [this, alive, device](bool reachable) {
        if (!alive || cancelled_ || closed_) return;
        reachable_ = reachable;
        setStatus(reachable ? t().general.detectionCanConnect() : t().general.detectionCannotConnect());
        // From here the fresh device is reported even when it cannot be reached, since its data
        // was read and registered.
        afterUnlessCancelled(kResultMs, [this, device, reachable] { completeDetection(device, reachable); });
    });
}

void IpDetectDialog::completeDetection(const Device& device, bool reachable, bool needCountDown) {
    if (cancelled_ || closed_) return;
    // Cleared before the callback and the countdown: from now on the button and Escape close the
    // dialog instead of cancelling.
    detecting_ = false;
    // The member is emptied before the call, so the callback runs at most once, even if it leads
    // back here.
    if (onComplete_) std::exchange(onComplete_, {})(device, reachable);
    if (needCountDown) return startCountdown();
    closed_ = true;
    accept();
}

// The starting value is shown for the first second. Starting from 3, the ticks show 2 and 1, and
// the third reaches 0 and closes the dialog.
void IpDetectDialog::startCountdown() {
    countdownShown_ = true;
    countdown_ = kCountdownSeconds;
    refresh();
    const int generation = ++countdownGeneration_;
    services_.clock->after(1000, this, [this, generation] { countdownTick(generation); });
}

void IpDetectDialog::countdownTick(int generation) {
    if (generation != countdownGeneration_ || closed_) return;
    --countdown_;
    refresh();
    if (countdown_ > 0) {
        services_.clock->after(1000, this, [this, generation] { countdownTick(generation); });
        return;
    }
    closed_ = true;
    accept();
}

// detecting_ stays true through the delay in which a result is shown, so closing then also counts
// as a cancel and the completion callback is not run. The flags and both generations change before
// the dialog closes, so whatever is still pending finds itself outdated.
void IpDetectDialog::cancelDetection() {
    cancelled_ = true;
    detecting_ = false;
    setStatus(t().general.userCancelledDetection());
    ++pollGeneration_;
    ++countdownGeneration_;
    closed_ = true;
    QDialog::reject();
}

void IpDetectDialog::afterUnlessCancelled(int ms, std::function<void()> fire) {
    // The flags are read when the timer fires, not when it is set, so a cancel during the delay
    // still stops the step.
    services_.clock->after(ms, this, [this, fire = std::move(fire)] {
        if (!cancelled_ && !closed_) fire();
    });
}

void IpDetectDialog::setStatus(const QString& text) {
    status_->setText(text);
    refresh();
}

// Derives the visible state from the fields alone, so it can be called after any change and
// repeated without harm.
void IpDetectDialog::refresh() {
    const Strings& strings = t();
    progress_->setVisible(detecting_);
    card_->setVisible(detected_.has_value());
    if (detected_) {
        // The name and id texts carry no separator of their own (they also title values elsewhere).
        const auto line = [](const QString& label, const QString& value) {
            // Some labels already end in an ASCII or full-width colon: "IP:" is left as it is,
            // while "Name" becomes "Name: ". Trimming affects only the test, not the label shown.
            const bool separated = label.trimmed().endsWith(u':') || label.trimmed().endsWith(u'：');
            return label + (separated ? QString() : QStringLiteral(": ")) + isolateValue(value);
        };
        const QStringList lines{line(strings.general.deviceName(), detected_->alias),
                                line(strings.general.deviceId(), detected_->did.value_or(QString())),
                                line(strings.general.ipAddress(), detected_->showAllIPs()),
                                line(strings.general.connectionStatus(),
                                     reachable_ ? strings.general.canConnect() : strings.general.cannotConnect())};
        QStringList shown;
        // The card is rich text and the values come from a device, so a name such as "a<b" has to
        // be escaped to appear literally.
        for (const QString& each : lines) shown << each.toHtmlEscaped();
        cardText_->setText(QStringLiteral("<b>%1</b><br>%2").arg(strings.general.detectedDeviceInfo().toHtmlEscaped(),
                                                                 shown.join(QStringLiteral("<br>"))));
        // Screen readers get the plain lines, not the markup.
        card_->setAccessibleName(strings.general.detectedDeviceInfo() + u'\n' + lines.join(u'\n'));
    }
    banner_->setVisible(countdownShown_);
    banner_->setText(strings.ipDetect.closing(countdown_));
    // Detection is tested first, then the countdown; the plain close label is what remains.
    if (detecting_) action_->setText(strings.general.cancel());
    else if (countdownShown_) action_->setText(strings.general.closeNow());
    else action_->setText(strings.general.close());
    action_->setDefault(!detecting_ && !countdownShown_);
    action_->setAccessibleName(action_->text());
    status_->setAccessibleName(status_->text());
}

}  // namespace qm
