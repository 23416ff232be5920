#include "core/lan/upload_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qm {
namespace {

const QString kSender = QStringLiteral("192.168.1.20");

// A session of `count` accepted files "0", "1", ... of 5 bytes, with tokens "t0", "t1", ...
std::shared_ptr<const AcceptedSession> accepted(const QString& sessionId, int count) {
    std::vector<ReceivingFiles::Entry> entries;
    for (int i = 0; i < count; ++i) {
        ReceivingFile file;
        file.file.id = QString::number(i);
        file.file.fileName = QStringLiteral("f%1.txt").arg(i);
        file.file.size = 5;
        file.token = QStringLiteral("t%1").arg(i);
        file.desiredName = QStringLiteral("renamed-%1.txt").arg(i);
        entries.emplace_back(file.file.id, file);
    }
    auto session = std::make_shared<AcceptedSession>();
    session->sessionId = sessionId;
    session->senderIp = kSender;
    session->files = ReceivingFiles(std::move(entries));
    session->accepted = static_cast<std::size_t>(count);
    return session;
}

HttpRequest upload(const QString& sessionId, const QString& fileId, const QString& token, const QString& from = kSender) {
    HttpRequest request;
    request.method = QStringLiteral("POST");
    request.peerAddress = from;
    request.query = {{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("fileId"), fileId}, {QStringLiteral("token"), token}};
    request.contentLength = 5;
    return request;
}

// Whether the gate lets in the upload of file `fileId` of session "s" with its own token.
bool admits(UploadGate& gate, const QString& fileId) {
    return gate.admit(upload(QStringLiteral("s"), fileId, QStringLiteral("t") + fileId), 5).has_value();
}

UploadReport outcome(const QString& sessionId, const QString& fileId) {
    UploadReport report;
    report.sessionId = sessionId;
    report.fileId = fileId;
    report.path = QStringLiteral("/dest/") + fileId;
    return report;
}

// Every way an upload can differ from what the session accepted leaves it to the application
// thread, which answers it with the route's own refusal.
TEST(UploadGate, LetsInOnlyWhatTheSessionAcceptedAndNeverTheLastToBegin) {
    UploadGate gate([] {});
    gate.publish(accepted(QStringLiteral("s"), 3));
    const auto without = [](HttpRequest request, const QString& key) {
        request.query.erase(key);
        return request;
    };
    HttpRequest noLength = upload(QStringLiteral("s"), QStringLiteral("0"), QStringLiteral("t0"));
    noLength.contentLength = 4;
    const struct {
        const char* name;
        HttpRequest request;
        qint64 bodySize;
    } refused[] = {
        {"another address", upload(QStringLiteral("s"), QStringLiteral("0"), QStringLiteral("t0"), QStringLiteral("192.168.1.21")), 5},
        {"another session", upload(QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("t0")), 5},
        {"another file's token", upload(QStringLiteral("s"), QStringLiteral("0"), QStringLiteral("t1")), 5},
        {"an unknown file", upload(QStringLiteral("s"), QStringLiteral("9"), QStringLiteral("t9")), 5},
        {"no token", without(upload(QStringLiteral("s"), QStringLiteral("0"), QStringLiteral("t0")), QStringLiteral("token")), 5},
        {"no session id", without(upload(QStringLiteral("s"), QStringLiteral("0"), QStringLiteral("t0")), QStringLiteral("sessionId")), 5},
        {"a body shorter than offered", upload(QStringLiteral("s"), QStringLiteral("0"), QStringLiteral("t0")), 4},
        {"a length other than the body's", noLength, 5},
    };
    for (const auto& c : refused) EXPECT_FALSE(gate.admit(c.request, c.bodySize)) << c.name;

    const auto first = gate.admit(upload(QStringLiteral("s"), QStringLiteral("0"), QStringLiteral("t0")), 5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->desiredName, QStringLiteral("renamed-0.txt"));
    EXPECT_EQ(first->offered.fileName, QStringLiteral("f0.txt"));
    EXPECT_FALSE(admits(gate, QStringLiteral("0"))) << "a token serves once";
    EXPECT_FALSE(gate.claim(QStringLiteral("s"), QStringLiteral("0"))) << "also for the application thread";
    EXPECT_TRUE(gate.claim(QStringLiteral("s"), QStringLiteral("1")));
    EXPECT_FALSE(admits(gate, QStringLiteral("1")));
    EXPECT_FALSE(admits(gate, QStringLiteral("2")))
        << "the last to begin is the application thread's";
}

// A withdrawn session lets nothing in; an outcome that comes after it is refused, and one that
// came before is handed over by the withdrawal. A republished session keeps its spent tokens; a
// new one starts afresh.
TEST(UploadGate, WithdrawingStopsUploadsAndHandsOverWhatCameBefore) {
    UploadGate gate([] {});
    gate.publish(accepted(QStringLiteral("s"), 4));
    ASSERT_TRUE(admits(gate, QStringLiteral("0")));
    ASSERT_TRUE(admits(gate, QStringLiteral("1")));
    EXPECT_EQ(gate.report(outcome(QStringLiteral("s"), QStringLiteral("0"))), UploadGate::Answer::here);

    gate.publish(accepted(QStringLiteral("s"), 4));  // the same session, moved to another folder
    EXPECT_FALSE(admits(gate, QStringLiteral("0")));

    const std::vector<UploadReport> before = gate.withdraw();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_TRUE(before[0].claimed);
    EXPECT_TRUE(before[1].claimed);
    EXPECT_FALSE(before[2].claimed);
    EXPECT_EQ(before[2].path, QStringLiteral("/dest/0"));
    EXPECT_FALSE(admits(gate, QStringLiteral("2")));
    EXPECT_EQ(gate.report(outcome(QStringLiteral("s"), QStringLiteral("1"))), UploadGate::Answer::withdrawn);
    EXPECT_TRUE(gate.take().empty());

    gate.publish(accepted(QStringLiteral("n"), 4));
    EXPECT_TRUE(gate.claim(QStringLiteral("n"), QStringLiteral("0")));
}

// Once every token is spent, any upload still being written may be the session's last: its
// exchange goes with its report for the application thread to answer.
TEST(UploadGate, OutcomesAfterTheLastTokenIsSpentAreAnsweredByTheApplicationThread) {
    UploadGate gate([] {});
    gate.publish(accepted(QStringLiteral("s"), 3));
    ASSERT_TRUE(admits(gate, QStringLiteral("0")));
    ASSERT_TRUE(admits(gate, QStringLiteral("1")));
    EXPECT_EQ(gate.report(outcome(QStringLiteral("s"), QStringLiteral("0"))), UploadGate::Answer::here);
    ASSERT_TRUE(gate.claim(QStringLiteral("s"), QStringLiteral("2")));
    EXPECT_EQ(gate.report(outcome(QStringLiteral("s"), QStringLiteral("1"))), UploadGate::Answer::application);
}

// Reports from another thread wake the application thread once per batch: from the wake until
// it finds no report, later ones wait to be taken.
TEST(UploadGate, ReportsWakeTheApplicationThreadOncePerBatch) {
    std::atomic<int> wakes = 0;
    UploadGate gate([&] { ++wakes; });
    constexpr int kFiles = 200;
    gate.publish(accepted(QStringLiteral("s"), kFiles + 1));
    std::thread disk([&] {
        for (int i = 0; i < kFiles; ++i) {
            const QString id = QString::number(i);
            ASSERT_TRUE(admits(gate, id));
            gate.report(outcome(QStringLiteral("s"), id));
        }
    });
    disk.join();
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(gate.take().size(), 2u * kFiles);  // each beginning, then its outcome
    EXPECT_TRUE(gate.takeOrRest().empty());
    gate.report(outcome(QStringLiteral("s"), QStringLiteral("0")));
    EXPECT_EQ(wakes.load(), 2);
}

}  // namespace
}  // namespace qm
