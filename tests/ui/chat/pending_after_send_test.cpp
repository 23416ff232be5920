// The conversation's input bar over the real pending-send list, sending to a real receiver over
// loopback: what the list holds after a send delivered some files and not others.
#include "core/send/loopback_transfer_fixture.h"

#include "core/i18n/text_arg.h"
#include "core/i18n/translations.h"
#include "support/event_loop.h"
#include "ui/chat/chat_input.h"
#include "ui/chat/pending_files_strip.h"

#include <QListView>

namespace qm::test {
namespace {

class PendingAfterSendTest : public LoopbackTransferFixture {
protected:
    void SetUp() override {
        LoopbackTransferFixture::SetUp();
        ChatInputServices services;
        services.pending = selection_.get();
        input_ = std::make_unique<ChatInput>(
            peer(port_), Device{},
            [this](const QString&, const std::vector<CrossFile>& files, TransferMode, std::function<void(bool)> done) {
                if (!files.empty()) {
                    offered_.push_back(files);
                    sender_->startSession(files, peer(port_)).then(input_.get(), [this](Status) { ++ended_; });
                }
                done(true);
            },
            false, false, std::nullopt, services);
        input_->resize(420, 300);
        input_->show();
    }
    void TearDown() override {
        input_.reset();
        LoopbackTransferFixture::TearDown();
    }

    PendingFilesStrip& strip() const { return *input_->pendingStrip(); }
    QStringList pendingPaths() const {
        QStringList paths;
        for (const CrossFile& entry : selection_->state()) paths << entry.path.value_or(QString());
        return paths;
    }
    // What a screen reader says of the strip's row for `path`.
    QString spokenDescription(const QString& path) const {
        QAbstractItemModel* model = strip().list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (selection_->state().at(static_cast<size_t>(row)).path == path)
                return model->index(row, 0).data(Qt::AccessibleDescriptionRole).toString();
        }
        return {};
    }
    void send() {
        const int before = static_cast<int>(offered_.size());
        input_->sendButton()->click();
        ASSERT_EQ(static_cast<int>(offered_.size()), before + 1) << "nothing went";
    }

    std::unique_ptr<ChatInput> input_;
    std::vector<std::vector<CrossFile>> offered_;
    int ended_ = 0;
};

// After either side cancels in the middle of a send, the delivered file is gone from the list at
// once; the others stay, marked "Cancelled", and go again only when the user says so.
TEST_F(PendingAfterSendTest, DeliveredFilesLeaveAtOnceAndTheRestWaitMarkedAfterACancel) {
    for (const bool receiverCancels : {true, false}) {
        SCOPED_TRACE(receiverCancels ? "the receiver cancels" : "the sender cancels");
        const QString prefix = receiverCancels ? QStringLiteral("r-") : QStringLiteral("s-");
        const QString one = file(prefix + QStringLiteral("one.txt"), "one");
        const QString large = sparseFile(prefix + QStringLiteral("large.bin"), 512LL << 20);
        const QString last = file(prefix + QStringLiteral("last.txt"), "last");
        ASSERT_TRUE(await(selection_->addFilePaths({one, large, last})).ok());
        const int endedBefore = ended_;
        send();
        acceptAll();
        ASSERT_TRUE(processEventsUntil([&] {
            return !sender_->state().empty() && server_->state()->session &&
                   receiverProgress_.getProgress(server_->state()->session->sessionId, onlySession().files[1].first) > 0;
        }, 30000));
        // The first file arrived: it left the list while the second is on its way.
        EXPECT_EQ(pendingPaths(), (QStringList{large, last}));

        if (receiverCancels) server_->cancelSession();
        else ASSERT_TRUE(await(sender_->cancelSession(onlySession().sessionId)).ok());  // the id inside the state it removes
        ASSERT_TRUE(processEventsUntil([&] { return ended_ > endedBefore; }, 30000));
        ASSERT_TRUE(processEventsUntil([&] {
            return selection_->state().size() == 2 && selection_->state().back().notSent.has_value() &&
                   selection_->state().front().notSent.has_value();
        }));
        EXPECT_EQ(pendingPaths(), (QStringList{large, last}));
        for (const CrossFile& entry : selection_->state()) EXPECT_EQ(entry.notSent, SendOutcome::cancelled);
        EXPECT_TRUE(spokenDescription(large).startsWith(t().sendHistory.cancelled())) << spokenDescription(large).toStdString();
        EXPECT_EQ(strip().waitingLabel()->text(), t().general.pendingFilesWaiting(TextArg(qint64{0})));
        EXPECT_TRUE(strip().sendAgainButton()->isVisible());

        // Send with nothing but marked files offers nothing; "Send again" readies them.
        input_->sendButton()->click();
        EXPECT_EQ(offered_.size(), receiverCancels ? 1u : 2u);
        strip().sendAgainButton()->click();
        EXPECT_EQ(selection_->readyToSend().size(), 2u);
        EXPECT_FALSE(strip().sendAgainButton()->isVisible());
        EXPECT_EQ(strip().waitingLabel()->text(), t().general.pendingFilesWaiting(TextArg(qint64{2})));

        // The receiver's cancelled session makes way for the next offer.
        while (!sender_->state().empty()) sender_->closeSession(QString(sender_->state().begin()->first));
        ASSERT_TRUE(await(selection_->reset()).ok());
    }
}

// A declined file stays marked "Skipped by the receiver" and does not go with the next send.
TEST_F(PendingAfterSendTest, ADeclinedFileDoesNotGoWithTheNextSend) {
    const QString declined = file(QStringLiteral("declined.txt"), "no");
    ASSERT_TRUE(await(selection_->addFilePaths({declined})).ok());
    send();
    ASSERT_TRUE(processEventsUntil([&] { return receivePagesOpened() > answered_; }, 30000));
    ++answered_;
    server_->declineFileRequest();
    ASSERT_TRUE(processEventsUntil([&] { return ended_ == 1; }, 30000));
    ASSERT_EQ(selection_->state().size(), 1u);
    EXPECT_EQ(selection_->state().front().notSent, SendOutcome::skipped);
    EXPECT_TRUE(spokenDescription(declined).startsWith(t().sendHistory.skipped()));
    while (!sender_->state().empty()) sender_->closeSession(QString(sender_->state().begin()->first));

    const QString fresh = file(QStringLiteral("fresh.txt"), "yes");
    ASSERT_TRUE(await(selection_->addFilePaths({fresh})).ok());
    send();
    ASSERT_EQ(offered_.back().size(), 1u);
    EXPECT_EQ(offered_.back().front().path, fresh);
    acceptAll();
    ASSERT_TRUE(processEventsUntil([&] { return ended_ == 2; }, 30000));
    EXPECT_TRUE(QFileInfo::exists(dest_ + QStringLiteral("/fresh.txt")));
    EXPECT_FALSE(QFileInfo::exists(dest_ + QStringLiteral("/declined.txt")));
    EXPECT_EQ(pendingPaths(), QStringList{declined});
    EXPECT_EQ(selection_->state().front().notSent, SendOutcome::skipped);
}

}  // namespace
}  // namespace qm::test
