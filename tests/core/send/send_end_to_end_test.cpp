// A sender against the real receiving server, both in this process, over loopback.
#include "loopback_transfer_fixture.h"

#include <QCryptographicHash>

namespace qm::test {
namespace {

// Reads the file through the hash from the open device, so it need not be loaded as one byte
// array. It uses EXPECT rather than ASSERT because an ASSERT can't be used in a function that
// returns a value; a failed open marks the test as failed and the run goes on.
QByteArray sha256(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

class SendEndToEndTest : public LoopbackTransferFixture {
protected:
    // The receiver says the file's upload stopped because of the cancel, at the info level, and
    // nothing of it reads as a failure.
    static void expectCancelLoggedAsTheUsersChoice(const LogCapture& logs, const QString& fileName) {
        // Must match the receiver's line letter for letter, since the loop below compares whole
        // messages.
        const QString stopped = QStringLiteral("Receiving %1 stopped: the transfer was canceled").arg(fileName);
        // The receiver logs its line on its own schedule, possibly after the sender's session has
        // ended, so this waits for it. An ASSERT in a helper returns only from the helper; the
        // calling test carries on, already marked as failed.
        ASSERT_TRUE(processEventsUntil([&] {
            for (const LogRecord& record : logs.records(QStringLiteral("ReceiveController")))
                if (record.message == stopped) return true;
            return false;
        }, 5000)) << stopped.toStdString();
        // Runs after the wait, so everything logged up to the stop line is covered.
        for (const LogRecord& record : logs.records(QStringLiteral("ReceiveController")))
            EXPECT_LT(record.level, LogLevel::Warning) << record.message.toStdString();
        for (const LogRecord& record : logs.records(QStringLiteral("Send")))
            EXPECT_LT(record.level, LogLevel::Warning) << record.message.toStdString();
    }
};

TEST_F(SendEndToEndTest, FilesArriveWholeWithTheirTimesAndFolderPrefix) {
    const QString big = sparseFile(QStringLiteral("big.bin"), 64LL << 20);
    {
        // The inner block closes this handle before the file is offered. The time ends in 123 ms,
        // so a receiver that kept whole seconds would fail the comparison below.
        QFile stamped(big);
        ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stamped.setFileTime(QDateTime::fromMSecsSinceEpoch(1600000000123), QFileDevice::FileModificationTime));
    }
    file(QStringLiteral("Album/sub/inner.txt"), "inside the folder");
    ASSERT_TRUE(await(selection_->addDirectory(files_ + QStringLiteral("/Album"))).ok());
    ASSERT_TRUE(await(selection_->addFilePaths({big})).ok());
    ASSERT_TRUE(await(selection_->addMessage(QStringLiteral("a typed note"))).ok());
    // Three entries: the one file inside the folder, the big file and the typed text.
    ASSERT_EQ(selection_->state().size(), 3u);

    QObject receiver;
    std::optional<Status> ended;
    // Uses then() instead of await because the offer stays open until acceptAll runs; waiting here
    // first would never get to the acceptance.
    sender_->startSession(selection_->state(), peer(port_)).then(&receiver, [&](Status s) { ended = s; });
    acceptAll();
    ASSERT_TRUE(processEventsUntil([&] { return ended.has_value(); }, 30000));
    ASSERT_TRUE(ended->ok());
    EXPECT_TRUE(sender_->state().empty());  // finished and removed
    // Delivered entries may leave the selection a little after the session ends, so this is a wait
    // and not a plain check.
    ASSERT_TRUE(processEventsUntil([&] { return selection_->state().empty(); }));

    const QString receivedBig = dest_ + QStringLiteral("/big.bin");
    // 64 << 20 is 67,108,864 bytes; the hash comparison then covers the content.
    EXPECT_EQ(QFileInfo(receivedBig).size(), 64LL << 20);
    EXPECT_EQ(sha256(receivedBig), sha256(big));
    EXPECT_EQ(QFileInfo(receivedBig).lastModified().toMSecsSinceEpoch(), 1600000000123);
    const QString inner = dest_ + QStringLiteral("/Album/sub/inner.txt");
    EXPECT_EQ(sha256(inner), sha256(files_ + QStringLiteral("/Album/sub/inner.txt")));
    EXPECT_EQ(QFileInfo(inner).lastModified().toMSecsSinceEpoch(),
              QFileInfo(files_ + QStringLiteral("/Album/sub/inner.txt")).lastModified().toMSecsSinceEpoch());
    // The listing doesn't descend into folders, so Album/sub/inner.txt isn't counted and big.bin
    // doesn't match the pattern. What remains is the typed text, whose file name the test doesn't
    // need to know.
    const QStringList texts = QDir(dest_).entryList({QStringLiteral("*.txt")}, QDir::Files);
    ASSERT_EQ(texts.size(), 1);
    QFile note(dest_ + u'/' + texts.front());
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(note.readAll(), "a typed note");
}

TEST_F(SendEndToEndTest, RefusalsAndCancelsOfARealReceiver) {
    const CrossFile small = chosen(QStringLiteral("small.txt"), "small");

    // Declined on the receive screen.
    QObject receiver;
    std::optional<Status> first;
    sender_->startSession({small}, peer(port_)).then(&receiver, [&](Status s) { first = s; });
    // The second offer must arrive while the first is still on the receive screen, otherwise it
    // would not be answered as busy.
    ASSERT_TRUE(processEventsUntil([&] { return receiverScreens_.receivePages == 1; }));
    ++answered_;

    // Busy while that offer waits.
    ASSERT_TRUE(await(sender_->startSession({small}, peer(port_))).ok());
    // Two sessions are held now, the waiting one and the refused one. They are keyed by id, so
    // their order tells nothing and the status is searched for instead.
    std::vector<SessionStatus> statuses;
    for (const auto& [id, session] : sender_->state()) statuses.push_back(session.status);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), SessionStatus::recipientBusy), statuses.end());

    server_->declineFileRequest();
    ASSERT_TRUE(processEventsUntil([&] { return first.has_value(); }));
    // Both sessions are still held, so the list is gathered afresh to pick up the first one's new
    // status.
    statuses.clear();
    for (const auto& [id, session] : sender_->state()) statuses.push_back(session.status);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), SessionStatus::declined), statuses.end());
    while (!sender_->state().empty()) sender_->closeSession(QString(sender_->state().begin()->first));

    // The receiver cancels during the first of three uploads.
    const QString big = sparseFile(QStringLiteral("large.bin"), 512LL << 20);
    std::optional<Status> cancelled;
    sender_->startSession({convertFilePath(big).value(), small, chosen(QStringLiteral("last.txt"), "last")}, peer(port_))
        .then(&receiver, [&](Status s) { cancelled = s; });
    acceptAll();
    // Progress above zero proves that the first file is really in transit, so the cancel below
    // hits a running upload. The 512 MiB size keeps that upload from ending too soon.
    ASSERT_TRUE(processEventsUntil([&] {
        return !sender_->state().empty() && receiverProgress_.getProgress(server_->state()->session->sessionId,
                                                                          onlySession().files[0].first) > 0;
    }, 30000));
    // Created before the cancel so that the lines the cancel causes are captured.
    LogCapture logs;
    server_->cancelSession();
    ASSERT_TRUE(processEventsUntil([&] { return cancelled.has_value(); }, 30000));
    const SendSessionState session = onlySession();
    EXPECT_EQ(session.status, SessionStatus::canceledByReceiver);
    // Only the file in transit fails. The two behind it were never started and keep their queue
    // status, which is also why small.txt must not exist at the destination.
    EXPECT_EQ(session.files[0].second->status, FileStatus::failed);
    EXPECT_EQ(session.files[1].second->status, FileStatus::queue);
    EXPECT_EQ(session.files[2].second->status, FileStatus::queue);
    bool loggedCancel = false;
    for (const LogRecord& record : logs.records(QStringLiteral("Send")))
        loggedCancel = loggedCancel || record.message == QStringLiteral("Transfer was canceled.");
    EXPECT_TRUE(loggedCancel);
    EXPECT_FALSE(QFileInfo::exists(dest_ + QStringLiteral("/small.txt")));
    expectCancelLoggedAsTheUsersChoice(logs, QStringLiteral("large.bin"));
}

TEST_F(SendEndToEndTest, TheSendersCancelIsTheUsersChoiceInTheReceiversLog) {
    const QString big = sparseFile(QStringLiteral("huge.bin"), 512LL << 20);
    QObject receiver;
    std::optional<Status> ended;
    sender_->startSession({convertFilePath(big).value(), chosen(QStringLiteral("after.txt"), "after")}, peer(port_))
        .then(&receiver, [&](Status s) { ended = s; });
    acceptAll();
    ASSERT_TRUE(processEventsUntil([&] {
        // The checks run left to right: the sender must hold a session and the receiver must have
        // one before either is read for the progress lookup.
        return !sender_->state().empty() && server_->state()->session &&
               receiverProgress_.getProgress(server_->state()->session->sessionId, onlySession().files[0].first) > 0;
    }, 30000));
    LogCapture logs;
    const QString sessionId = onlySession().sessionId;
    ASSERT_TRUE(await(sender_->cancelSession(sessionId)).ok());
    // The sender's future can complete before the receiver has changed its own state, so the
    // receiver's status is waited for separately.
    ASSERT_TRUE(processEventsUntil([&] { return server_->state()->session->status == SessionStatus::canceledBySender; }, 30000));
    expectCancelLoggedAsTheUsersChoice(logs, QStringLiteral("huge.bin"));
}

}  // namespace
}  // namespace qm::test
