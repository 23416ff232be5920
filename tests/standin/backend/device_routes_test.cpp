/*
 * Checks the account's device routes through the program's own client: how registration takes a
 * seat, how a kick-off or an unregistration frees it, and what another user or a caller without a
 * token gets. The client sends the token of the latest sign-up, so the order of signUp and
 * token_.reset() decides who is asking.
 */
#include "standin_fixture.h"

namespace qm::test {
namespace {

using DeviceRoutes = StandinTest;

TEST_F(DeviceRoutes, RegistrationUpToTheLimitKickOffAndValidity) {
    signUp(QStringLiteral("13800000010"));
    const RespOf<ImStateData> first = await(cloudApi().registerDevice(device(QStringLiteral("sp_a"))));
    ASSERT_TRUE(first.resp.isSuccess()) << first.resp.msg.toStdString();
    EXPECT_EQ(first.value->device.did, QStringLiteral("sp_a"));
    EXPECT_EQ(first.value->device.alias, QStringLiteral("Desk sp_a"));
    EXPECT_FALSE(first.value->token.isEmpty());
    // Registering again takes no second seat.
    ASSERT_TRUE(await(cloudApi().registerDevice(device(QStringLiteral("sp_a")))).resp.isSuccess());
    // The id is sent with spaces around it and is listed below as plain sp_b.
    ASSERT_TRUE(await(cloudApi().registerDevice(device(QStringLiteral(" sp_b ")))).resp.isSuccess());

    // sp_a and sp_b hold the two seats, so a third device is refused, and the client reacts to the
    // refusal with a logout call.
    const RespOf<ImStateData> third = await(cloudApi().registerDevice(device(QStringLiteral("sp_c"))));
    EXPECT_EQ(third.resp.code, -1);
    EXPECT_EQ(third.resp.msg, QStringLiteral("Too many devices are signed in: sign-in failed"));
    EXPECT_TRUE(calls_.contains(QStringLiteral("logout")));

    const RespOf<std::vector<CloudDevice>> listed = await(cloudApi().getUserDevices());
    ASSERT_TRUE(listed.value.has_value()) << listed.resp.msg.toStdString();
    ASSERT_EQ(listed.value->size(), 2u);
    EXPECT_EQ(listed.value->at(1).did, QStringLiteral("sp_b"));
    EXPECT_EQ(listed.value->at(1).deviceModel, QStringLiteral("Linux"));
    EXPECT_FALSE(listed.value->at(0).uuid.isEmpty());
    // Each registration has its own uuid, even for devices of one user.
    EXPECT_NE(listed.value->at(0).uuid, listed.value->at(1).uuid);

    ASSERT_TRUE(await(api_->kickOffDevice(QStringLiteral("sp_b"))).isSuccess());
    const Resp kicked = await(api_->checkDeviceValid(QStringLiteral("sp_b")));
    EXPECT_EQ(kicked.data, OrderedJson(false));
    EXPECT_EQ(await(api_->checkDeviceValid(QStringLiteral("sp_a"))).data, OrderedJson(true));
    // The kicked-off seat is free again.
    EXPECT_TRUE(await(cloudApi().registerDevice(device(QStringLiteral("sp_c")))).resp.isSuccess());

    ASSERT_TRUE(await(api_->unregisterDevice(QStringLiteral("sp_a"))).isSuccess());
    // The seat is already gone, so a second removal is answered as not found.
    EXPECT_EQ(await(api_->unregisterDevice(QStringLiteral("sp_a"))).code, 404);
    // sp_b was kicked off and sp_a unregistered, which leaves sp_c alone.
    EXPECT_EQ(await(cloudApi().getUserDevices()).value->size(), 1u);
}

TEST_F(DeviceRoutes, OneUsersDevicesAreNotAnothers) {
    signUp(QStringLiteral("13800000011"));
    ASSERT_TRUE(await(cloudApi().registerDevice(device(QStringLiteral("sp_a")))).resp.isSuccess());
    // Drops the first user's token, so the second sign-up and the calls after it belong to the new
    // user.
    token_.reset();
    signUp(QStringLiteral("13800000012"));
    EXPECT_TRUE(await(cloudApi().getUserDevices()).value->empty());
    // Another user's device is answered like one that does not exist, with 404.
    EXPECT_EQ(await(api_->kickOffDevice(QStringLiteral("sp_a"))).code, 404);
}

// No sign-up is made, so the calls carry no token; one route each for devices, drives and messages
// is tried.
TEST_F(DeviceRoutes, WithoutATokenEveryAccountRouteAnswersNotSignedIn) {
    EXPECT_EQ(await(cloudApi().getUserDevices()).resp.code, 401);
    EXPECT_EQ(await(panApi().getUserPanList()).resp.code, 401);
    EXPECT_EQ(await(api_->deleteMsg(QStringLiteral("m"))).code, 401);
}

}  // namespace
}  // namespace qm::test
