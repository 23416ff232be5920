/*
 * Runs a PanStateNotifier through its whole round: a fetch or firstInit fills the list of drives,
 * checks run on the event loop, and a drive settles at a state such as online, failed, noPassword
 * or noServerUrl. The scripted backend answers with whatever backend_.next holds, and a separate
 * DrivePasswordStore over the same persistence_ seeds passwords and shows what was really written.
 * Tests therefore set passwords and the answer first, start the action, pump events until a
 * condition holds, and only then look at the list.
 */
#include "support/drive_fixture.h"

#include "core/db/app_database.h"
#include "core/drive/drive_password_store.h"
#include "core/drive/pan_state_notifier.h"
#include "core/settings/persistence_keys.h"
#include "support/event_loop.h"
#include "support/held_secret_store.h"
#include "support/qt_print.h"

#include <nlohmann/json.hpp>

namespace qm {
namespace {

using test::DriveTest;
using test::processEventsUntil;

class PanStateNotifierTest : public DriveTest {
protected:
    // Built on first use, so a test can still replace persistence_ beforehand, as the keyring test
    // does. The first call binds the notifier to the persistence_ of that moment.
    PanStateNotifier& notifier() {
        if (!notifier_) notifier_ = std::make_unique<PanStateNotifier>(backend_, *persistence_, database_);
        return *notifier_;
    }

    // Only for drives in the list: getPanSate gives null for an unknown uuid, and this
    // dereferences it.
    PanConnectionState stateOf(const QString& uuid) { return notifier().getPanSate(uuid)->state; }

    // Waits until no drive is being checked (or not yet checked).
    bool settled() {
        return processEventsUntil(
            [this] {
                // An empty list passes this loop at once, so after a fetch a test must first wait
                // for the entries to arrive and then call settled().
                for (const UserPanStateRef& e : notifier().state().entries)
                    if (e->state == PanConnectionState::checking || e->state == PanConnectionState::notChecked) return false;
                return true;
            },
            20000);
    }

    test::ScriptedDriveBackend backend_;
    AppDatabase database_{AppDatabase::Options{.folder = homePath()}};
    // Declared last and so destroyed first, ahead of the database and backend it was built with.
    std::unique_ptr<PanStateNotifier> notifier_;
};

TEST_F(PanStateNotifierTest, FetchedDrivesAreCheckedSideBySide) {
    // The null second argument leaves this drive without a server address, which is what ends it
    // as noServerUrl below.
    UserPanInfo noAddress = drive(4, QString());
    backend_.next = UserPanListAnswer{0, QStringLiteral("ok"),
                                      {drive(1, QStringLiteral("digest"), encrypted(password())),
                                       drive(2, QStringLiteral("basic")),
                                       drive(3, QStringLiteral("digest"), encrypted(QStringLiteral("wrong"))), noAddress}};
    // The password is needed to get as far as the address: an addressless drive with no password
    // ends as noPassword, as drive 2 does in ListChangesByIdAndByUuid.
    ASSERT_TRUE(DrivePasswordStore(*persistence_).setPanPass(QStringLiteral("uuid-4"), QStringLiteral("x")).ok());
    int published = 0;
    QObject watcher;
    notifier().watch(&watcher, [&published](const PanList&) { ++published; });

    notifier().fetchPanList();
    EXPECT_TRUE(notifier().state().entries.empty()) << "the answer comes later";
    // Waiting for the four entries comes before settled(), which would return true on the list
    // that is still empty.
    ASSERT_TRUE(processEventsUntil([&] { return notifier().state().entries.size() == 4; }));
    ASSERT_TRUE(settled());

    const std::vector<UserPanInfoRef> drives = notifier().drives();
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0]->uuid, QStringLiteral("uuid-1"));
    EXPECT_EQ(drives[3]->uuid, QStringLiteral("uuid-4"));
    EXPECT_EQ(stateOf(QStringLiteral("uuid-1")), PanConnectionState::online);
    EXPECT_EQ(notifier().getPanPass(QStringLiteral("uuid-1")), password()) << "a synced password arrives here";
    EXPECT_EQ(stateOf(QStringLiteral("uuid-2")), PanConnectionState::noPassword);
    // This password was decrypted without trouble but is not the one the server accepts, so the
    // drive has a password and fails only at the check.
    EXPECT_EQ(stateOf(QStringLiteral("uuid-3")), PanConnectionState::failed);
    EXPECT_EQ(stateOf(QStringLiteral("uuid-4")), PanConnectionState::noServerUrl);
    // A client needs both an address and a password: uuid-4 lacks the first and uuid-2 the second.
    EXPECT_FALSE(notifier().getWebDavClient(QStringLiteral("uuid-4")).has_value());
    EXPECT_FALSE(notifier().getWebDavClient(QStringLiteral("uuid-2")).has_value());
    EXPECT_TRUE(notifier().getWebDavClient(QStringLiteral("uuid-1")).has_value());
    EXPECT_TRUE(notifier().schemes().schemeOf(QStringLiteral("uuid-1")) == HttpAuth::Scheme::digest);
    // A lower bound of 5, so further publications do not fail the test.
    EXPECT_GE(published, 1 + 4) << "the list, then once per finished check";
}

TEST_F(PanStateNotifierTest, WithTheKeyringLockedTheListWaitsForTheStoredPasswords) {
    // A local that dies when the test body ends, while notifier_ and persistence_ are fixture
    // members that would outlive it. That is why both are reset by hand on the last lines.
    test::HeldSecrets keyring;
    // Only uuid-2 is in the keyring and only uuid-1 comes with a synced password below, so each
    // password found later can have come from one source alone.
    keyring.entries = {{keys::panPassMap, QString::fromStdString(nlohmann::json{{"uuid-2", encrypted(password()).toStdString()}}.dump())}};
    // Must precede the first notifier() call, which would otherwise bind the service set up by the
    // fixture.
    persistence_ = PersistenceService::initialize(keyring.setup()).value();
    backend_.next = UserPanListAnswer{0, QStringLiteral("ok"),
                                      {drive(1, QStringLiteral("digest"), encrypted(password())), drive(2, QStringLiteral("digest"))}};

    notifier().fetchPanList();
    // The backend's answer was posted before the queued call of this check, so it has been served.
    ASSERT_TRUE(test::applicationThreadServes());
    EXPECT_EQ(backend_.calls, 1);
    EXPECT_TRUE(notifier().state().entries.empty()) << "the list waits for the stored passwords";

    // Releases the held keyring read. The drives are checked right after it with no events pumped
    // between, so the waiting list has to be applied within this call.
    keyring.answer();
    ASSERT_EQ(notifier().drives().size(), 2u);
    EXPECT_EQ(notifier().getPanPass(QStringLiteral("uuid-1")), password()) << "synced";
    EXPECT_EQ(notifier().getPanPass(QStringLiteral("uuid-2")), password()) << "stored before the start";
    // The stored map must hold both: writing uuid-1 before the old map was read would have lost
    // uuid-2.
    const nlohmann::json stored = nlohmann::json::parse(keyring.entries.at(keys::panPassMap).toStdString());
    EXPECT_TRUE(stored.contains("uuid-1") && stored.contains("uuid-2")) << stored.dump();
    ASSERT_TRUE(settled());
    EXPECT_EQ(stateOf(QStringLiteral("uuid-2")), PanConnectionState::online);
    // Gone before the keyring they use.
    notifier_.reset();
    persistence_.reset();
}

TEST_F(PanStateNotifierTest, ASyncedPasswordReplacesOneTypedHere) {
    ASSERT_TRUE(DrivePasswordStore(*persistence_).setPanPass(QStringLiteral("uuid-1"), QStringLiteral("typed here")).ok());
    backend_.next = UserPanListAnswer{0, {}, {drive(1, QStringLiteral("basic"), encrypted(password()))}};
    notifier().fetchPanList();
    ASSERT_TRUE(processEventsUntil([&] { return !notifier().state().entries.empty(); }));
    ASSERT_TRUE(settled());
    // Read through a fresh store rather than the notifier, to show that the synced password was
    // saved and not merely used for the check.
    EXPECT_EQ(DrivePasswordStore(*persistence_).getPanPass(QStringLiteral("uuid-1")).value(), password());
    EXPECT_EQ(stateOf(QStringLiteral("uuid-1")), PanConnectionState::online);
    EXPECT_TRUE(notifier().schemes().isBasicAuth(QStringLiteral("uuid-1")));
}

TEST_F(PanStateNotifierTest, AFailedFetchKeepsTheList) {
    notifier().firstInit({drive(1, QString())});
    ASSERT_TRUE(settled());
    // A failure code together with an empty list: taking the list without looking at the code
    // would wipe the drive added above.
    backend_.next = UserPanListAnswer{500, QStringLiteral("down"), {}};
    notifier().fetchPanList();
    ASSERT_TRUE(processEventsUntil([&] { return backend_.calls == 1; }));
    // The call count only shows that the backend was asked. The condition is never true, so events
    // run for 100 ms more and a wrongly applied answer would have time to arrive.
    processEventsUntil([] { return false; }, 100);
    ASSERT_EQ(notifier().drives().size(), 1u);
}

TEST_F(PanStateNotifierTest, ListChangesByIdAndByUuid) {
    notifier().firstInit({drive(1, QString()), drive(2, QString())});
    ASSERT_TRUE(settled());
    const PanList before = notifier().state();

    // Unknown ids and uuids change nothing but still publish a new list.
    notifier().updateUserPan(drive(99, QString()));
    notifier().deleteUserPan(drive(98, QString()));
    notifier().setPanPass(QStringLiteral("uuid-97"), QStringLiteral("p"));
    EXPECT_EQ(notifier().state().entries, before.entries);
    // One revision for each of the three calls above, although the entries stay equal.
    EXPECT_EQ(notifier().state().revision, before.revision + 3);
    EXPECT_FALSE(DrivePasswordStore(*persistence_).getPanPass(QStringLiteral("uuid-97")).value().has_value());
    EXPECT_EQ(notifier().getPanSate(QStringLiteral("uuid-97")), nullptr);
    EXPECT_FALSE(notifier().getPanPass(QStringLiteral("uuid-97")).has_value());

    UserPanInfo renamed = drive(2, QStringLiteral("digest"));
    renamed.customName = QStringLiteral("renamed");
    const UserPanInfoRef oldRecord = notifier().drives()[1];
    notifier().updateUserPan(renamed);
    EXPECT_NE(notifier().drives()[1], oldRecord) << "a new record, so views see the change";
    EXPECT_EQ(notifier().drives()[1]->customName, QStringLiteral("renamed"));
    // The record now has an address, yet the drive keeps its earlier state, since it still has no
    // password.
    EXPECT_EQ(stateOf(QStringLiteral("uuid-2")), PanConnectionState::noPassword) << "state stays";

    // The editor's order: add, then the password, which stores it and checks the drive.
    notifier().addUserPan(drive(3, QStringLiteral("digest")));
    // Right after the add the drive is notChecked, which settled() counts as unfinished, so the
    // wait belongs after setPanPass.
    EXPECT_EQ(stateOf(QStringLiteral("uuid-3")), PanConnectionState::notChecked);
    notifier().setPanPass(QStringLiteral("uuid-3"), password());
    EXPECT_EQ(stateOf(QStringLiteral("uuid-3")), PanConnectionState::checking);
    ASSERT_TRUE(settled());
    EXPECT_EQ(stateOf(QStringLiteral("uuid-3")), PanConnectionState::online);
    EXPECT_EQ(DrivePasswordStore(*persistence_).getPanPass(QStringLiteral("uuid-3")).value(), password());

    // Deletes with a newly made record, so the match is on what identifies the drive and not on
    // the object. The remaining drives move up, and uuid-2 is then at index 0.
    notifier().deleteUserPan(drive(1, QString()));
    ASSERT_EQ(notifier().drives().size(), 2u);
    EXPECT_EQ(notifier().drives()[0]->uuid, QStringLiteral("uuid-2"));
}

TEST_F(PanStateNotifierTest, ADriveAddedDuringChecksStaysAfterThem) {
    ASSERT_TRUE(DrivePasswordStore(*persistence_).setPanPass(QStringLiteral("uuid-1"), password()).ok());
    ASSERT_TRUE(DrivePasswordStore(*persistence_).setPanPass(QStringLiteral("uuid-2"), password()).ok());
    notifier().firstInit({drive(1, QStringLiteral("digest")), drive(2, QStringLiteral("basic"))});
    // Confirms that the checks are under way, so the add below really falls in their midst. A
    // check that wrote back the list it started with would drop drive 3.
    EXPECT_EQ(stateOf(QStringLiteral("uuid-1")), PanConnectionState::checking);
    notifier().addUserPan(drive(3, QString()));
    // Waits for the two checked drives by name instead of using settled(), because drive 3 is only
    // added and could stay notChecked.
    ASSERT_TRUE(processEventsUntil([&] { return stateOf(QStringLiteral("uuid-1")) == PanConnectionState::online &&
                                                stateOf(QStringLiteral("uuid-2")) == PanConnectionState::online; },
                                   30000));
    ASSERT_EQ(notifier().drives().size(), 3u);
    EXPECT_EQ(notifier().drives()[2]->uuid, QStringLiteral("uuid-3"));
}

TEST_F(PanStateNotifierTest, ClearingEmptiesTheListAndKeepsThePasswords) {
    bool selectionCleared = false;
    notifier().setClearSelection([&] { selectionCleared = true; });
    ASSERT_TRUE(DrivePasswordStore(*persistence_).setPanPass(QStringLiteral("uuid-1"), QStringLiteral("kept")).ok());
    notifier().firstInit({drive(1, QString())});
    // Called straight after firstInit, without letting any checks settle, and the list must be
    // empty as soon as it returns.
    notifier().clear();
    EXPECT_TRUE(notifier().state().entries.empty());
    EXPECT_TRUE(selectionCleared);
    EXPECT_EQ(DrivePasswordStore(*persistence_).getPanPass(QStringLiteral("uuid-1")).value(), QStringLiteral("kept"));
}

}  // namespace
}  // namespace qm
