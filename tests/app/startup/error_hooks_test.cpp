/*
 * Collects log records through the root listener and checks what the error hooks write. One test
 * fixes the exact text of reportErrorAndLog; the other shows that runGuarded passes on a handler's
 * result and turns an exception into false and one such record.
 */
#include "app/error_hooks.h"

#include "core/foundation/logger.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace qm {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class ErrorHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logger::setRootListener([this](const LogRecord& record) { records.push_back(record); });
    }
    // The listener holds a pointer to the fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { Logger::setRootListener(nullptr); }
    std::vector<LogRecord> records;
};

TEST_F(ErrorHooksTest, ReportsOnMainInBraceNotation) {
    // Both texts go in unescaped: the braces and comma of "a, b: {c}" and the line break between
    // two stack frames stay as they are.
    const struct {
        const char* exception;
        const char* stack;
        const char* text;
    } cases[] = {
        {"boom", "#0 main", "reportErrorAndLog : {exception: boom, stackTrace: #0 main}"},
        {"", "", "reportErrorAndLog : {exception: , stackTrace: }"},
        {"a, b: {c}", "#0 x\n#1 y", "reportErrorAndLog : {exception: a, b: {c}, stackTrace: #0 x\n#1 y}"},
    };
    for (const auto& c : cases) {
        records.clear();
        reportErrorAndLog(QString::fromUtf8(c.exception), QString::fromUtf8(c.stack));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].loggerName, QStringLiteral("Main"));
        EXPECT_EQ(records[0].level, LogLevel::Info);
        EXPECT_EQ(records[0].message, QString::fromUtf8(c.text));
    }
}

TEST_F(ErrorHooksTest, GuardedHandlersReportAndGoOn) {
    EXPECT_TRUE(runGuarded([] { return true; }));
    EXPECT_TRUE(records.empty());

    EXPECT_FALSE(runGuarded([]() -> bool { throw std::runtime_error("handler failed"); }));
    // An int is not a std::exception and has no what() to read, so the record says "unknown
    // exception".
    EXPECT_FALSE(runGuarded([]() -> bool { throw 7; }));
    ASSERT_EQ(records.size(), 2u);
    // The match ends at "#0 " because the frames that follow depend on the build and the machine.
    EXPECT_THAT(records[0].message.toStdString(), StartsWith("reportErrorAndLog : {exception: handler failed, stackTrace: #0 "));
    EXPECT_THAT(records[1].message.toStdString(), HasSubstr("{exception: unknown exception, stackTrace: "));
}

}  // namespace
}  // namespace qm
