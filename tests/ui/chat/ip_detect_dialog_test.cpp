/*
 * Drives the address detection dialog through whole runs against a hand-moved clock, so that each
 * status, completion and close can be checked to the millisecond. The fixture's makeDialog() wires
 * the dialog to lambdas that record what it asks for and answer from fixture fields, which a test
 * sets beforehand or changes between steps. A run goes startDetection(), then advanceTo() with
 * rising times, with reply() leaving an answer for the dialog's next poll to find. Results are
 * read from completions_, registered_, probes_ and closedAt_ as well as from the dialog itself.
 */
#include "ui/chat/ip_detect_dialog.h"

#include "core/cloud/im_msg_receive_provider.h"
#include "core/foundation/json_fields.h"
#include "core/i18n/translations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

namespace qm {
namespace {

// Time that moves only when the test says so.
class ManualClock : public DetectionClock {
public:
    // The due time is absolute, counted from the moment of the call. A timer set by a callback
    // that fires at 1000 with a delay of 1000 is therefore due at 2000, however far the running
    // advanceTo() is going.
    void after(int ms, QObject* context, std::function<void()> fire) override {
        // The context is held weakly, so a timer outliving its dialog finds a null pointer instead
        // of a dangling one.
        pending_.emplace(now_ + ms, Entry{QPointer<QObject>(context), std::move(fire)});
    }
    // Moves to `ms` after the start, firing what falls due on the way, in order.
    void advanceTo(int ms) {
        // Work already queued runs before time moves. Timers it sets are then counted from the
        // current time and not from a later one. This also makes advanceTo(0) useful: it delivers
        // what startDetection() queued without letting any time pass.
        QCoreApplication::processEvents();
        // The front is looked up afresh on each round because a callback may add timers that are
        // themselves due by `ms`. Entries with equal times fire in the order they were added, as a
        // multimap keeps them.
        while (!pending_.empty() && pending_.begin()->first <= ms) {
            // Taken out of the map before it fires, so the callback can call after() without
            // meeting its own entry again.
            auto next = pending_.extract(pending_.begin());
            // The clock shows the due time while the callback runs, so times recorded in it are
            // exact even when one call skips several seconds.
            now_ = next.key();
            if (next.mapped().context) next.mapped().fire();
            QCoreApplication::processEvents();
        }
        // Covers the stretch after the last timer. `ms` must not lie before the current time, or
        // the clock would run backwards.
        now_ = ms;
    }
    int now() const { return now_; }

private:
    struct Entry {
        QPointer<QObject> context;
        std::function<void()> fire;
    };
    // Keyed by due time in milliseconds since the start.
    std::multimap<int, Entry> pending_;
    int now_ = 0;
};

// Devices made here differ only in id and address. The alias matters too: the test for missing ids
// expects "Laptop" in the failure text.
Device detectedDevice(const QString& did, const QString& ip) {
    Device d;
    d.did = did;
    d.ip = ip;
    d.port = 53317;
    d.alias = QStringLiteral("Laptop");
    d.version = QStringLiteral("2.0");
    return d;
}

struct Completion {
    Device device;
    bool reachable = false;
    int at = -1;
};

class IpDetectDialogTest : public ::testing::Test {
protected:
    Device self_ = detectedDevice(QStringLiteral("sp_me"), QStringLiteral("10.0.0.2"));
    Device target_ = detectedDevice(QStringLiteral("sp_peer"), QStringLiteral("10.0.0.7"));

    // The lambdas read the fixture's fields when they are called, so a test may change
    // reachableIps_ or requestGoes_ after the dialog exists. self_, target_ and clock_ are handed
    // over here, so changes to those must come first.
    std::unique_ptr<IpDetectDialog> makeDialog() {
        IpDetectServices services;
        services.isConnect = [this](const Device& probed, std::function<void(bool)> done) {
            // Each probed address is noted before the answer, so the list also shows the order and
            // number of probes.
            probes_ << probed.ip;
            done(reachableIps_.contains(probed.ip));
        };
        services.getParcelnetDevice = [](const QString&) { return std::optional<Device>(); };
        services.requestIPDetect = [this](const Device&, const Device& peer) {
            ++requestsSent_;
            // No message stands for a request that could not be sent.
            if (!requestGoes_) return ready(std::optional<CloudMsgData>());
            CloudMsgData request;
            // The same id as in reply(); it is what links the stored answer to this request.
            request.msgId = QStringLiteral("req-1");
            request.msgType = 1003;
            request.receiverDeviceId = peer.did.value_or(QString());
            return ready(std::optional<CloudMsgData>(request));
        };
        services.getMsgByMsgId = [this](const QString& msgId) { return replies_.getMsgByMsgId(msgId); };
        services.registerDevice = [this](const Device& fresh) {
            registered_.push_back(fresh);
            return Status();
        };
        services.clock = clock_;
        auto dialog = std::make_unique<IpDetectDialog>(self_, target_, [this](const Device& d, bool reachable) {
            completions_.push_back({d, reachable, clock_->now()});
        }, std::move(services));
        // closedAt_ stays at -1 while the dialog is open, which lets a test tell "still open" from
        // "closed at 0".
        QObject::connect(dialog.get(), &QDialog::finished, [this] { closedAt_ = clock_->now(); });
        return dialog;
    }

    // Only stores the answer. The dialog sees it when it next asks getMsgByMsgId for "req-1", so a
    // reply left at 2000 takes effect with the poll at 3000.
    void reply(const QString& body) {
        CloudMsgData answer;
        answer.msgId = QStringLiteral("req-1");
        answer.msgType = 1004;
        answer.msgData = body;
        replies_.addMsg(answer);
    }
    static QString deviceJson(const Device& d) { return QString::fromStdString(d.toJson().dump()); }

    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    ImMsgReceiveProvider replies_;
    QStringList reachableIps_;
    bool requestGoes_ = true;
    int requestsSent_ = 0;
    QStringList probes_;
    std::vector<Device> registered_;
    std::vector<Completion> completions_;
    int closedAt_ = -1;
};

// The known address answers the first probe, so no request or poll is needed: the status is there
// at 0, and completion and close both come at 1000.
TEST_F(IpDetectDialogTest, DeviceAnsweringAtItsKnownAddressCompletesAfterOneSecondWithoutCountdown) {
    reachableIps_ << target_.ip;
    auto dialog = makeDialog();
    dialog->startDetection();
    clock_->advanceTo(0);
    EXPECT_EQ(dialog->statusText(), t().general.lanCanConnect());
    ASSERT_TRUE(dialog->detectedDevice());
    EXPECT_TRUE(dialog->deviceCard()->isVisibleTo(dialog.get()));
    const QString card = dialog->deviceCard()->accessibleName();
    EXPECT_TRUE(card.contains(t().general.deviceName() + QStringLiteral(": ") + target_.alias)) << card.toStdString();
    EXPECT_TRUE(card.contains(t().general.ipAddress() + target_.ip)) << "a label with its own separator keeps it";
    EXPECT_FALSE(card.contains(u'<')) << "no markup for screen readers";
    // One millisecond short of the delay, then exactly on it, which pins the delay from both
    // sides.
    clock_->advanceTo(999);
    EXPECT_TRUE(completions_.empty());
    clock_->advanceTo(1000);
    ASSERT_EQ(completions_.size(), 1u);
    EXPECT_EQ(completions_[0].device, target_);
    EXPECT_TRUE(completions_[0].reachable);
    EXPECT_EQ(closedAt_, 1000);
    EXPECT_FALSE(dialog->isCountdownShown());
}

TEST_F(IpDetectDialogTest, ReplyBetweenSecondAndThirdPollRegistersAndProbesTheFreshAddress) {
    Device fresh = detectedDevice(QStringLiteral("sp_peer"), QStringLiteral("192.168.1.9"));
    fresh.allIps = QStringList{QStringLiteral("192.168.1.9"), QStringLiteral("10.8.0.3")};
    // Only the new address answers, so the probe of the known one fails and the dialog has to ask
    // the peer.
    reachableIps_ << fresh.ip;
    auto dialog = makeDialog();
    dialog->startDetection();
    clock_->advanceTo(0);
    EXPECT_EQ(dialog->statusText(), t().general.currentIpCannotConnect());
    EXPECT_FALSE(dialog->detectedDevice()) << "no card before a reply";
    clock_->advanceTo(2000);
    EXPECT_EQ(dialog->statusText(), QStringLiteral("Probe 2 of at most 5..."));
    // Polls fall at 1000, 2000 and 3000. The second has already passed, so the third is the first
    // that can find this.
    reply(deviceJson(fresh));
    clock_->advanceTo(3000);
    EXPECT_EQ(dialog->pollCount(), 3);
    EXPECT_EQ(dialog->statusText(), t().general.detectionCanConnect());
    ASSERT_EQ(registered_.size(), 1u);
    EXPECT_EQ(registered_[0].showAllIPs(), QStringLiteral("192.168.1.9,10.8.0.3"));
    // One probe per address: the polls look for the reply and do not probe the old address again.
    EXPECT_EQ(probes_, (QStringList{target_.ip, fresh.ip}));
    clock_->advanceTo(4000);
    ASSERT_EQ(completions_.size(), 1u);
    EXPECT_EQ(completions_[0].device.showAllIPs(), fresh.showAllIPs()) << "the device of the reply";
    EXPECT_TRUE(completions_[0].reachable);
    EXPECT_TRUE(dialog->isCountdownShown());
    EXPECT_EQ(dialog->actionButton()->text(), t().general.closeNow());
    EXPECT_FALSE(dialog->progressBar()->isVisibleTo(dialog.get()));
    // Completion at 4000 starts a countdown of three seconds, so it still shows 1 just before the
    // close at 7000.
    clock_->advanceTo(6999);
    EXPECT_EQ(closedAt_, -1);
    EXPECT_EQ(dialog->countdown(), 1);
    clock_->advanceTo(7000);
    EXPECT_EQ(closedAt_, 7000);
    EXPECT_EQ(dialog->pollCount(), 3) << "no poll after the reply";
}

TEST_F(IpDetectDialogTest, FailuresCompleteWithTheTargetUnreachableTwoSecondsAfterTheirStatus) {
    struct Case {
        const char* name;
        bool requestGoes;
        std::optional<QString> replyBody;
        QString status;
        int completedAt;
    };
    // Each time is that of the failure status plus 2000. An unsent request fails at 0. Without a
    // reply, five polls run from 1000 to 5000 and the dialog gives up at 6000, hence 8000. The
    // unreadable reply waits from the start, is found by the poll at 1000 and completes at 3000;
    // it is valid JSON but not an object.
    const std::vector<Case> cases = {
        {"request not sent", false, std::nullopt, t().general.probeRequestFailed(), 2000},
        {"no reply", true, std::nullopt, t().general.getDeviceIpFailed(), 8000},
        {"unreadable reply", true, QStringLiteral("[1,2]"), {}, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so records, clock and stored replies start anew, and before
        // makeDialog() hands the clock over.
        completions_.clear();
        closedAt_ = -1;
        clock_ = std::make_shared<ManualClock>();
        requestGoes_ = c.requestGoes;
        replies_.setState({});
        if (c.replyBody) reply(*c.replyBody);
        auto dialog = makeDialog();
        dialog->startDetection();
        clock_->advanceTo(c.completedAt - 1);
        EXPECT_TRUE(completions_.empty());
        // An empty status marks the case whose text goes on after the fixed part, so only its
        // beginning is compared.
        if (!c.status.isEmpty()) EXPECT_EQ(dialog->statusText(), c.status);
        else EXPECT_TRUE(dialog->statusText().startsWith(t().general.parseDeviceInfoFailed())) << dialog->statusText().toStdString();
        clock_->advanceTo(c.completedAt);
        ASSERT_EQ(completions_.size(), 1u);
        EXPECT_EQ(completions_[0].device, target_);
        EXPECT_FALSE(completions_[0].reachable);
        // The count may go one past the limit, as the tick that gives up can be counted too.
        EXPECT_LE(dialog->pollCount(), IpDetectDialog::kMaxPolls + 1);
        clock_->advanceTo(c.completedAt + 3000);
        EXPECT_EQ(closedAt_, c.completedAt + 3000);
    }
}

// A detection that cannot be carried out says why instead of reading as an unreachable device.
TEST_F(IpDetectDialogTest, ADeviceWithoutIdFailsTheDetectionNamingWhy) {
    struct Case {
        const char* name;
        bool selfHasId;
        bool targetHasId;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"this device without id", false, true, QStringLiteral("this device has no device id")},
        {"the other device without id", true, false, QStringLiteral("the device \"Laptop\" has no device id")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        completions_.clear();
        closedAt_ = -1;
        requestsSent_ = 0;
        clock_ = std::make_shared<ManualClock>();
        // Both ids are set in every round, so the second case gets back the one the first took
        // away.
        self_.did = c.selfHasId ? std::optional<QString>(QStringLiteral("sp_me")) : std::nullopt;
        target_.did = c.targetHasId ? std::optional<QString>(QStringLiteral("sp_peer")) : std::nullopt;
        auto dialog = makeDialog();
        dialog->startDetection();
        clock_->advanceTo(1999);
        EXPECT_TRUE(dialog->statusText().startsWith(t().general.detectionException())) << dialog->statusText().toStdString();
        EXPECT_TRUE(dialog->statusText().contains(c.reason)) << dialog->statusText().toStdString();
        // The missing id is noticed before anything is sent to the peer.
        EXPECT_EQ(requestsSent_, 0);
        EXPECT_TRUE(completions_.empty());
        clock_->advanceTo(2000);
        ASSERT_EQ(completions_.size(), 1u);
        EXPECT_EQ(completions_[0].device, target_);
        EXPECT_FALSE(completions_[0].reachable);
        clock_->advanceTo(5000);
        EXPECT_EQ(closedAt_, 5000);
    }
}

TEST_F(IpDetectDialogTest, CancelDuringThePollsClosesAtOnceAndALaterReplyChangesNothing) {
    auto dialog = makeDialog();
    dialog->startDetection();
    clock_->advanceTo(2000);
    ASSERT_TRUE(dialog->isDetecting());
    EXPECT_EQ(dialog->actionButton()->text(), t().general.cancel());
    dialog->actionButton()->click();
    EXPECT_EQ(closedAt_, 2000);
    EXPECT_EQ(dialog->statusText(), t().general.userCancelledDetection());
    reply(deviceJson(detectedDevice(QStringLiteral("sp_peer"), QStringLiteral("192.168.1.9"))));
    const QString status = dialog->statusText();
    // Far beyond 8000, when a run without a reply would have completed, so a timer that survived
    // the cancel would show up here.
    clock_->advanceTo(20000);
    EXPECT_TRUE(completions_.empty());
    EXPECT_TRUE(registered_.empty());
    EXPECT_EQ(dialog->statusText(), status);
    EXPECT_EQ(dialog->pollCount(), 2);
}

}  // namespace
}  // namespace qm
