// The account and the user's devices as two (or three) devices of one user see them, each a real
// container signed in against the stand-in.
#include "device_core.h"

#include "core/lan/selected_sending_files_notifier.h"
#include "core/settings/persistence_service.h"

#include <QDateTime>

namespace qm::test {
namespace {

// Each device keeps its messaging connection open while signed in, as the program does: the device
// list counts a device as there only while it does.
class AccountLayerTest : public UserDevicesTest {
protected:
    // Hides the base's three-argument core: the tests below name a device and perhaps a model, and
    // the third argument is fixed to true here, so no test can leave it out by accident.
    std::unique_ptr<DeviceCore> core(const QString& did, const QString& model = QStringLiteral("Linux")) {
        return UserDevicesTest::core(did, model, true);
    }
};

// The order of the sign-ins decides who sees whom. The desk signs in first and finds nobody; the
// laptop signs in second and its own sign-in already lists the desk. The desk's list dates from
// before the laptop came, so it has to fetch again before it shows sp_laptop.
TEST_F(AccountLayerTest, SignInRegistersListsTheOtherDeviceAndSurvivesARestart) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));

    const Resp deskIn = signIn(*desk);
    ASSERT_TRUE(deskIn.isSuccess()) << deskIn.msg.toStdString();
    EXPECT_TRUE(desk->account().isLogined());
    EXPECT_EQ(desk->account().state().account->mobile, kMobile);
    EXPECT_GT(desk->account().getUserId(), 0);
    ASSERT_TRUE(desk->accountStore().getToken().has_value());
    EXPECT_EQ(desk->accountStore().getAccount()->mobile, kMobile);
    ASSERT_TRUE(desk->im().state().has_value());
    EXPECT_FALSE(desk->im().state()->token.isEmpty());
    // The messaging id joins the numeric user id and the device id with a dash, so two devices of
    // one user get different ids: for user 12 this would be 12-sp_desk.
    EXPECT_EQ(desk->im().imUserId(), QString::number(desk->account().getUserId()) + QStringLiteral("-sp_desk"));
    EXPECT_TRUE(ids(*desk).isEmpty()) << "a device never lists itself";

    ASSERT_TRUE(signIn(*laptop).isSuccess());
    EXPECT_EQ(ids(*laptop), QStringList{QStringLiteral("sp_desk")});
    EXPECT_TRUE(laptop->devices().isMyDevice(desk->self()).value());
    // The laptop has fetched nothing by hand here: the desk's fingerprint came with its sign-in
    // and must equal the one the desk reports of itself.
    EXPECT_EQ(laptop->devices().provenFingerprint(QStringLiteral("sp_desk")), desk->self().fingerprint);
    EXPECT_FALSE(laptop->devices().isMyDevice(Device{}).value()) << "a device without id is nobody's";
    await(desk->devices().fetchUserDevicesNow());
    EXPECT_EQ(ids(*desk), QStringList{QStringLiteral("sp_laptop")});

    // A restart starts signed out with no bearer token; the account check signs in at once from
    // the store and then fetches the account and the devices again.
    const Token stored = *desk->accountStore().getToken();
    // The old container must be gone before the new one is built. A plain assignment would
    // construct the second sp_desk while the first still lived, and what follows would not be a
    // restart from the stored data.
    desk.reset();
    desk = core(QStringLiteral("sp_desk"));
    EXPECT_FALSE(desk->account().isLogined());
    EXPECT_FALSE(desk->account().getToken().has_value());
    desk->account().refreshState();
    // Checked without waiting in between: the sign-in comes from the store inside refreshState,
    // while the device list below arrives later and needs waitFor.
    EXPECT_TRUE(desk->account().isLogined());
    EXPECT_EQ(desk->account().getToken(), stored);
    EXPECT_EQ(desk->account().state().account->mobile, kMobile);
    ASSERT_TRUE(waitFor([&] { return ids(*desk) == QStringList{QStringLiteral("sp_laptop")}; }));
    EXPECT_TRUE(desk->im().state().has_value());
    EXPECT_TRUE(desk->shown.isEmpty()) << desk->shown.join(QStringLiteral(", ")).toStdString();
}

// Follows one logout through the places that held the sign-in: the account state, the store, the
// messaging state, the device list and the backend. Both devices are signed in and see each other
// first, so the empty lists afterwards are a result of the logout and not of a missing sign-in.
TEST_F(AccountLayerTest, SignOutUnregistersForgetsTheSignInAndEndsTheCloudSession) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    ASSERT_TRUE(signIn(*laptop).isSuccess());
    await(desk->devices().fetchUserDevicesNow());
    ASSERT_EQ(ids(*desk).size(), 1);
    // A counter and not a flag, so that ending the cloud session twice would fail the test as
    // well.
    int cloudSessionsEnded = 0;
    desk->account().setEndCloudSession([&] { ++cloudSessionsEnded; });

    ASSERT_TRUE(await(desk->account().logout()).ok());
    EXPECT_EQ(cloudSessionsEnded, 1);
    EXPECT_EQ(desk->account().state(), UserState{});
    EXPECT_EQ(desk->account().getUserId(), 0);
    EXPECT_FALSE(desk->accountStore().getToken().has_value());
    EXPECT_FALSE(desk->accountStore().getAccount().has_value());
    EXPECT_FALSE(desk->im().state().has_value());
    EXPECT_TRUE(ids(*desk).isEmpty());
    // The laptop was the desk's device a moment ago; with the list cleared, the desk no longer
    // counts it as its own.
    EXPECT_FALSE(desk->devices().isMyDevice(laptop->self()).value());
    EXPECT_TRUE(desk->shown.isEmpty()) << "no alert without showAlert";

    // The laptop's list still holds the desk from its own sign-in, so it must ask again to learn
    // what the backend now knows.
    await(laptop->devices().fetchUserDevicesNow());
    EXPECT_TRUE(ids(*laptop).isEmpty()) << "the backend forgot the device";

    desk.reset();
    desk = core(QStringLiteral("sp_desk"));
    // The same check that signed the desk in after a restart in the test above finds no stored
    // token here and leaves it signed out.
    desk->account().refreshState();
    EXPECT_FALSE(desk->account().isLogined());
}

// The outbox may hold files of the user's cloud conversations: whoever signs in next on this
// device starts with an empty one, now and after a restart.
TEST_F(AccountLayerTest, SignOutEmptiesTheOutboxForTheNextUser) {
    auto desk = core(QStringLiteral("sp_desk"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    // The outbox belongs to the desk's container, so this reference ends with desk.reset() below;
    // the test takes a new one from the new container.
    SelectedSendingFilesNotifier& outbox = desk->container().selectedSendingFiles();
    ASSERT_TRUE(await(outbox.addMessage(QStringLiteral("for the first user"))).ok());
    // Shows that there is something to lose: without it, the empty outbox after the logout would
    // prove nothing.
    ASSERT_EQ(outbox.state().size(), 1u);

    ASSERT_TRUE(await(desk->account().logout()).ok());
    // Waits although logout has already answered, so the test does not depend on the outbox being
    // emptied by that moment.
    ASSERT_TRUE(waitFor([&] { return outbox.state().empty(); }));

    desk.reset();
    desk = core(QStringLiteral("sp_desk"));
    SelectedSendingFilesNotifier& restored = desk->container().selectedSendingFiles();
    // A new container has to load its rows before it is looked at; an outbox that had not been
    // loaded would be empty in any case.
    ASSERT_TRUE(await(restored.initDataFromLocal()).ok());
    EXPECT_TRUE(restored.state().empty()) << "no stored row brings the item back";
}

// The expiry is found on the device itself, by comparing the stored time with the clock, and it
// goes in two steps: refreshState refuses the sign-in and shows the toast at once, and the token
// and the account are dropped later. The checks before waitFor describe the time between the two
// steps.
TEST_F(AccountLayerTest, AnExpiredStoredTokenIsToastedAndSignedOutASecondLater) {
    auto desk = core(QStringLiteral("sp_desk"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    Token expired = *desk->accountStore().getToken();
    // One millisecond in the past is enough, as a token is no longer valid at its expiry time
    // itself.
    expired.expiresTime = QDateTime::currentMSecsSinceEpoch() - 1;
    // Written through the old container's store before the restart, so that the new container
    // reads the changed token as its stored one.
    ASSERT_TRUE(desk->accountStore().setToken(expired).ok());
    desk.reset();
    desk = core(QStringLiteral("sp_desk"));

    desk->account().refreshState();
    EXPECT_FALSE(desk->account().isLogined());
    EXPECT_EQ(desk->account().getToken(), expired) << "held until the delayed sign-out";
    EXPECT_TRUE(desk->account().state().account.has_value());
    EXPECT_EQ(desk->shown, QStringList{QStringLiteral("toast Your sign-in has expired: please sign in first")});

    ASSERT_TRUE(waitFor([&] { return !desk->accountStore().getToken().has_value(); }));
    EXPECT_EQ(desk->account().state(), UserState{});
    EXPECT_FALSE(desk->accountStore().getAccount().has_value());
    // The toast from above is still the single message: the delayed sign-out itself says nothing
    // more.
    EXPECT_EQ(desk->shown.size(), 1) << "no alert after an expired token";
}

// Tests the edge with a clock of its own instead of sleeping. For a token with expiresTime 10000
// the three cases set the clock to 9999, 10000 and 10001, and the first alone is signed in.
TEST_F(AccountLayerTest, ATokenIsValidOnlyBeforeItsExpiryMillisecond) {
    auto desk = core(QStringLiteral("sp_desk"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    const Token stored = *desk->accountStore().getToken();
    struct Case {
        // Milliseconds added to the token's expiry time to get the current time of the case;
        // negative is before the expiry.
        qint64 nowFromExpiry;
        bool valid;
    };
    for (const Case c : {Case{-1, true}, Case{0, false}, Case{1, false}}) {
        SCOPED_TRACE(c.nowFromExpiry);
        AccountServices services;
        // The lambda holds stored and c by reference. Both are declared outside the notifier's
        // scope or before it, so they outlive the account that calls the clock.
        services.now = [&] { return stored.expiresTime + c.nowFromExpiry; };
        // A second notifier over the desk's store and backend calls, with the clock replaced and
        // the other services left at their defaults. It is new in each pass, so no case starts
        // from the state of the one before.
        AccountNotifier account(desk->store(), desk->api(), desk->accountApi(), std::move(services));
        account.refreshState();
        EXPECT_EQ(account.isLogined(), c.valid);
        // Holds in the expired cases too: the token is still there right after the check, and
        // nothing in the loop waits for a delayed sign-out.
        EXPECT_EQ(account.getToken(), stored);
    }
}

// The logout goes straight to the backend call, past the account notifier, so the device's store
// keeps a token that has not expired. The device cannot tell by itself and is signed out when the
// backend answers its check.
TEST_F(AccountLayerTest, AnUnknownSignInIsSignedOutWithTheExpiredAlert) {
    auto desk = core(QStringLiteral("sp_desk"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    // The backend ends the session behind the device's back.
    ASSERT_TRUE(await(desk->api().logout()).isSuccess());
    desk.reset();
    desk = core(QStringLiteral("sp_desk"));

    desk->account().refreshState();
    EXPECT_TRUE(desk->account().isLogined()) << "signed in until the device check answers";
    ASSERT_TRUE(waitFor([&] { return desk->shown.contains(QStringLiteral("loginExpiredAlert")); }));
    EXPECT_EQ(desk->account().state(), UserState{});
    EXPECT_FALSE(desk->accountStore().getToken().has_value());
}

// Nothing is expected of the desk at the moment of the kick: it learns of it from its own
// refreshState. The reason reaches the user as kickOffAlert, and the last line makes sure the
// alert for an expired sign-in is not shown as well.
TEST_F(AccountLayerTest, ADeviceKickedOffElsewhereIsSignedOutAtItsNextCheck) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    ASSERT_TRUE(signIn(*laptop).isSuccess());

    ASSERT_TRUE(await(laptop->api().kickOffDevice(QStringLiteral("sp_desk"))).isSuccess());
    desk->account().refreshState();
    ASSERT_TRUE(waitFor([&] { return desk->shown.contains(QStringLiteral("kickOffAlert")); }));
    EXPECT_FALSE(desk->account().isLogined());
    EXPECT_FALSE(desk->accountStore().getToken().has_value());
    EXPECT_TRUE(ids(*desk).isEmpty());
    EXPECT_FALSE(desk->shown.contains(QStringLiteral("loginExpiredAlert")));
}

// A password reset, made from a device that is signed out (the password was forgotten), ends the
// sign-in of every device of the account: each is signed out at its next check.
TEST_F(AccountLayerTest, APasswordResetSignsOutTheAccountsDevices) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    ASSERT_TRUE(signIn(*laptop).isSuccess());
    // The laptop signs out through its notifier, so the reset below is asked for without a
    // sign-in, as by a user who cannot sign in.
    ASSERT_TRUE(await(laptop->account().logout()).ok());

    ASSERT_TRUE(await(laptop->api().sendSmsCode(kMobile, SmsSceneEnum::resetPassword)).isSuccess());
    const QString code = smsCode(kMobile, SmsSceneEnum::resetPassword);
    ASSERT_TRUE(await(laptop->api().resetPassword(kMobile, code, QStringLiteral("new-secret"))).isSuccess());

    // The desk's stored token has not run out by its own clock; the refusal comes from the
    // backend, and waitFor gives that answer time to arrive.
    desk->account().refreshState();
    ASSERT_TRUE(waitFor([&] { return desk->shown.contains(QStringLiteral("loginExpiredAlert")); }));
    EXPECT_FALSE(desk->account().isLogined());
    EXPECT_FALSE(desk->accountStore().getToken().has_value());
}

// With the desk and the laptop signed in, the third device is one too many. The correct password
// is not enough then: the phone must end with neither a token nor an account stored, or its next
// start would take it for signed in.
TEST_F(AccountLayerTest, ASignInBeyondTheDeviceLimitIsRefusedAndLeavesNothingBehind) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    auto phone = core(QStringLiteral("sp_phone"));
    ASSERT_TRUE(signIn(*desk).isSuccess());
    ASSERT_TRUE(signIn(*laptop).isSuccess());

    const Resp refused = signIn(*phone);
    EXPECT_EQ(refused.code, Resp::kClientFailure);
    EXPECT_EQ(refused.msg, QStringLiteral("Too many devices are signed in: sign-in failed"));
    EXPECT_FALSE(phone->account().isLogined());
    EXPECT_FALSE(phone->accountStore().getToken().has_value());
    EXPECT_FALSE(phone->accountStore().getAccount().has_value());

    // The desk's list was last filled before the laptop signed in. Fetching it now shows the
    // laptop alone, so the refused phone was not registered on the backend either.
    await(desk->devices().fetchUserDevicesNow());
    EXPECT_EQ(ids(*desk), QStringList{QStringLiteral("sp_laptop")});
}

// The device without a model signs in first, so the desk's own sign-in already lists it and no
// further fetch is needed.
TEST_F(AccountLayerTest, ADeviceWithoutAModelIsListedWithAnEmptyOne) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto bare = core(QStringLiteral("sp_bare"), QString());
    ASSERT_TRUE(signIn(*bare).isSuccess());
    ASSERT_TRUE(signIn(*desk).isSuccess());

    // Must stop the test on failure: the next lines read element 0, which an empty list does not
    // have.
    ASSERT_EQ(desk->devices().devices().size(), 1u);
    EXPECT_EQ(desk->devices().devices()[0].did, QStringLiteral("sp_bare"));
    EXPECT_EQ(desk->devices().devices()[0].deviceModel, QString());
}

// The configuration lives on the backend and a device holds a copy: the desk's change reaches the
// laptop when the laptop fetches. Unlike the account, the copy stays after a logout.
TEST_F(AccountLayerTest, TheUserConfigurationFollowsTheBackendAndOutlivesASignOut) {
    auto desk = core(QStringLiteral("sp_desk"));
    auto laptop = core(QStringLiteral("sp_laptop"));
    EXPECT_EQ(desk->config().state(), UserConfig{});
    ASSERT_TRUE(signIn(*desk).isSuccess());
    ASSERT_TRUE(signIn(*laptop).isSuccess());

    EXPECT_TRUE(await(desk->config().setAutoDownload(true)));
    EXPECT_TRUE(desk->config().state().enableAutoDownload);
    await(laptop->config().fetchUserConfig());
    EXPECT_TRUE(laptop->config().state().enableAutoDownload);

    // Read back on the next line without waiting, so the new value must be in the state as soon as
    // the call returns. The std::nullopt below takes the choice away again.
    desk->config().setAccessConfig(7);
    EXPECT_EQ(desk->config().state().storageAccessConfigId, 7);
    desk->config().setAccessConfig(std::nullopt);
    EXPECT_FALSE(desk->config().state().storageAccessConfigId.has_value());

    ASSERT_TRUE(await(desk->account().logout()).ok());
    EXPECT_TRUE(desk->config().state().enableAutoDownload) << "kept at sign-out";
    // Signed out, the backend refuses the change: the user is told and the state stays.
    EXPECT_FALSE(await(desk->config().setAutoDownload(false)));
    EXPECT_TRUE(desk->config().state().enableAutoDownload);
    // The next line calls last(), which must not be called on an empty list, so the test ends here
    // if nothing was shown.
    ASSERT_FALSE(desk->shown.isEmpty());
    EXPECT_TRUE(desk->shown.last().startsWith(QStringLiteral("toast Setting automatic download failed: "))) << desk->shown.last().toStdString();
}

}  // namespace
}  // namespace qm::test
