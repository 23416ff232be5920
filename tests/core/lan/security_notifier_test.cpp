/*
 * Drives a SecurityNotifier through reset() with a lambda in the place where identities are
 * stored. reset() returns while the state is still the old identity, so the tests that need an
 * outcome run the event loop until the callback has filled an optional. The store has to run
 * before the state changes, and the watcher hears of the change once. When the store returns an
 * error, that error reaches the callback and the old identity stays.
 */
#include "core/lan/security_notifier.h"
#include "support/event_loop.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <optional>

namespace qm {
namespace {

StoredSecurityContext oldIdentity() {
    return StoredSecurityContext{QStringLiteral("old key"), QStringLiteral("old public"), QStringLiteral("old cert"),
                                 QStringLiteral("00").repeated(32)};
}

TEST(SecurityNotifier, ResetStoresANewIdentityBeforeTheStateChanges) {
    std::optional<StoredSecurityContext> stored;
    // The store callback is handed over before the notifier exists, so it reaches the notifier
    // through this pointer, which has to be set before reset() is called.
    SecurityNotifier* notifierSeen = nullptr;
    SecurityNotifier notifier(oldIdentity(), [&](const StoredSecurityContext& context) -> Status {
        EXPECT_EQ(notifierSeen->state(), oldIdentity());  // the state follows the store, not before
        stored = context;
        return {};
    });
    notifierSeen = &notifier;
    int changes = 0;
    QObject context;
    notifier.watch(&context, [&](const StoredSecurityContext&) { ++changes; });

    std::optional<Status> outcome;
    notifier.reset([&](Status status) { outcome = status; });
    EXPECT_EQ(notifier.state(), oldIdentity());  // made off this thread
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }, 30000));
    ASSERT_TRUE(outcome->ok());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(notifier.state(), *stored);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(stored->certificateHash, calculateHashOfCertificate(stored->certificate));
    EXPECT_NE(stored->certificateHash, oldIdentity().certificateHash);
}

TEST(SecurityNotifier, AFailedWriteKeepsTheOldIdentity) {
    SecurityNotifier notifier(oldIdentity(),
                              [](const StoredSecurityContext&) -> Status { return Error{QStringLiteral("keyring locked")}; });
    std::optional<Status> outcome;
    notifier.reset([&](Status status) { outcome = status; });
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }, 30000));
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().message, QStringLiteral("keyring locked"));
    EXPECT_EQ(notifier.state(), oldIdentity());
}

TEST(SecurityNotifier, ANotifierGoneBeforeTheKeyIsMadeHearsNothing) {
    bool called = false;
    {
        SecurityNotifier notifier(oldIdentity(), [](const StoredSecurityContext&) -> Status { return {}; });
        notifier.reset([&](Status) { called = true; });
    }
    // The pool is drained before the posted events are run, so a result of the destroyed
    // notifier's work would have been delivered by the time `called` is checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace qm
