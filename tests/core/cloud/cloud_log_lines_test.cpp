// What the cloud layer logs of the records other devices and servers send: each on one short line.
#include "cloud_store_fixture.h"

#include "core/cloud/im_msg_handler.h"
#include "core/foundation/logger.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

namespace qm {
namespace {

const QString kForged = QStringLiteral("\r\n2099-01-01 00:00:00.000  [SEVERE] [Server] forged line");
// A name no file system takes, with a forged line inside it.
const QString kHostileName = QStringLiteral("a") + kForged + QString(1000000, u'x') + QStringLiteral(".bin");

class CloudLogLinesTest : public test::CloudStoreTest {
protected:
    void SetUp() override {
        CloudStoreTest::SetUp();
        Logger::setRootListener([this](const LogRecord& record) {
            const std::lock_guard lock(mutex_);
            records_.push_back(record);
        });
    }
    void TearDown() override {
        Logger::setRootListener({});
        CloudStoreTest::TearDown();
    }
    std::vector<LogRecord> records() {
        const std::lock_guard lock(mutex_);
        return std::exchange(records_, {});
    }

    std::mutex mutex_;
    std::vector<LogRecord> records_;
};

// Every site is driven with a record that carries the forged line and a megabyte of text; what it
// logs must show the forged text escaped, on one line of bounded length.
TEST_F(CloudLogLinesTest, RecordsFromOutsideAreEscapedAndCut) {
    const struct {
        const char* site;
        std::function<void()> drive;
    } cases[] = {
        {"a file message whose file cannot be kept",
         [&] {
             bool done = false;
             store_->handleReceiveMsg(files(QStringLiteral("m1"), {file(QStringLiteral("f1"), 5, kHostileName)}), true, true, 7)
                 .then(QCoreApplication::instance(), [&](const Status&) { done = true; });
             ASSERT_TRUE(test::processEventsUntil([&] { return done; }));
         }},
        {"a message from a sender that may not send it",
         [&] {
             ImMsgHandler handler(ImMsgHandlerServices{});
             CloudMsgData message = text(QStringLiteral("m3"), 1);
             message.msgType = imkind::kDeviceOnline;
             handler.handleMsg(message, QStringLiteral("42-sp") + kHostileName);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        c.drive();
        const std::vector<LogRecord> logged = records();
        bool shown = false;
        for (const LogRecord& record : logged) {
            for (const QString& text : {record.message, record.error.value_or(QString())}) {
                EXPECT_FALSE(text.contains(u'\n') || text.contains(u'\r')) << text.left(120).toStdString();
                EXPECT_LT(text.size(), 4096) << text.left(120).toStdString();
                shown |= text.contains(QStringLiteral("\\r\\n2099-01-01"));
            }
        }
        EXPECT_TRUE(shown) << "the hostile text was not logged at all";
    }
}

}  // namespace
}  // namespace qm
