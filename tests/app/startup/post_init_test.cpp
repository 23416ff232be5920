/*
 * Drives postInit with fake start steps that note when they run and answer at once with a status
 * the test chose. Warnings logged meanwhile are gathered in the same trace through the root log
 * listener, while failures meant for the user are read back from the snack bar labels in the
 * window. One test holds the server step's callback back, so that it can answer after its window
 * is gone.
 */
#include "app/app_container.h"
#include "app/startup.h"
#include "core/foundation/logger.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

struct Trace {
    QStringList steps;
    std::vector<LogRecord> warnings;
};

QStringList snackBars(const QWidget& window) {
    QStringList texts;
    for (const QLabel* bar : window.findChildren<QLabel*>(QStringLiteral("qm_snack_bar"))) texts.append(bar->text());
    return texts;
}

class PostInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logger::setRootListener([this](const LogRecord& record) {
            if (record.level >= LogLevel::Warning) trace_.warnings.push_back(record);
        });
        window_.resize(600, 400);
    }
    // The listener writes into this fixture's trace_, so it has to go before the fixture does; a
    // record logged later would reach a destroyed object.
    void TearDown() override { Logger::setRootListener({}); }

    // A default Status means success. The server step calls done before it returns, so the outcome
    // is settled when postInit returns and no event loop has to run.
    PostInitSteps steps(Status server, Status listener) {
        return {[this, server](std::function<void(Status)> done) {
                    trace_.steps << QStringLiteral("server");
                    done(server);
                },
                [this, listener] {
                    trace_.steps << QStringLiteral("listener");
                    return listener;
                }};
    }

    AppContainer container_;
    QWidget window_;
    Trace trace_;
};

TEST_F(PostInitTest, TheServerStartsBeforeTheListener) {
    postInit(container_, &window_, steps({}, {}));
    EXPECT_EQ(trace_.steps, (QStringList{QStringLiteral("server"), QStringLiteral("listener")}));
    EXPECT_TRUE(snackBars(window_).isEmpty());
    EXPECT_TRUE(trace_.warnings.empty());
}

TEST_F(PostInitTest, AServerFailureIsShownAndTheListenerStillStarts) {
    postInit(container_, &window_, steps(Error{QStringLiteral("port 53317 is taken")}, {}));
    EXPECT_EQ(trace_.steps, (QStringList{QStringLiteral("server"), QStringLiteral("listener")}));
    EXPECT_EQ(snackBars(window_), QStringList{QStringLiteral("port 53317 is taken")});
}

TEST_F(PostInitTest, AListenerThatFailsAtOnceIsAWarning) {
    postInit(container_, &window_, steps({}, Error{QStringLiteral("no interface")}));
    ASSERT_EQ(trace_.warnings.size(), 1u);
    EXPECT_EQ(trace_.warnings[0].message, QStringLiteral("Starting multicast listener failed"));
    EXPECT_EQ(trace_.warnings[0].error, QStringLiteral("no interface"));
}

TEST_F(PostInitTest, AServerFailureAfterTheScreenWentAwayShowsNothing) {
    std::function<void(Status)> finish;
    PostInitSteps later = steps({}, {});
    // Keeping done lets the answer come after the screen is deleted, when the callback must no
    // longer touch it. This replacement notes nothing, which is why the trace ends with the
    // listener alone.
    later.serverStarted = [&finish](std::function<void(Status)> done) { finish = std::move(done); };
    auto* screen = new QWidget;
    postInit(container_, screen, std::move(later));
    delete screen;
    finish(Error{QStringLiteral("failed late")});
    EXPECT_EQ(trace_.steps, QStringList{QStringLiteral("listener")});
}

TEST_F(PostInitTest, StepsThisBuildLacksAreSkipped) {
    // Both functions are empty here, and calling an empty std::function throws, so postInit has to
    // test each one first.
    postInit(container_, &window_, {});
    EXPECT_TRUE(trace_.warnings.empty());
}

}  // namespace
}  // namespace qm
