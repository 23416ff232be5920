#include "standin_fixture.h"

#include <QFile>
#include <QThread>

namespace qm::test {
namespace {

using AccountRoutes = StandinTest;

TEST_F(AccountRoutes, RegisterSignInProfileAndSignOut) {
    signUp(QStringLiteral("13800000001"));
    EXPECT_TRUE(calls_.contains(QStringLiteral("setLogined 13800000001")));

    ASSERT_TRUE(await(api_->updateUser(QStringLiteral("Ann"), std::nullopt)).isSuccess());
    const Result<std::optional<Account>> account = await(accountApi_->getLoginUserInfo());
    ASSERT_TRUE(account.ok() && account.value().has_value());
    EXPECT_EQ(account.value()->nickname, QStringLiteral("Ann"));
    EXPECT_EQ(account.value()->mobile, QStringLiteral("13800000001"));

    // Drops the token of the sign-up, so that the one found after the second login can only come
    // from that login, and the refused login can be seen to leave none.
    token_.reset();
    const Resp wrong = await(accountApi_->login(QStringLiteral("13800000001"), QStringLiteral("not-the-password")));
    EXPECT_EQ(wrong.code, 1001);
    EXPECT_FALSE(token_.has_value());
    ASSERT_TRUE(await(accountApi_->login(QStringLiteral("13800000001"), QStringLiteral("secret-1"))).isSuccess());
    ASSERT_TRUE(token_.has_value());

    ASSERT_TRUE(await(api_->logout()).isSuccess());
    EXPECT_EQ(await(accountApi_->getUserConfig()).resp.code, 401);
}

// The order matters: the wrong code is tried first and must not use up the right one, which then
// works once and is refused with 1002 the second time, just like a wrong code.
TEST_F(AccountRoutes, SmsCodesAreSpentOnceAndThePasswordResetReplacesThePassword) {
    signUp(QStringLiteral("13800000002"));
    ASSERT_TRUE(await(api_->sendSmsCode(QStringLiteral("13800000002"), SmsSceneEnum::resetPassword)).isSuccess());
    const QString code = smsCode(QStringLiteral("13800000002"), SmsSceneEnum::resetPassword);
    ASSERT_EQ(code.size(), 6);
    // The code is not known beforehand and may itself be 000000; in that case 000001 is sent, so
    // the wrong code differs from the real one whatever was drawn.
    const QString wrongCode = code == QStringLiteral("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    EXPECT_EQ(await(api_->resetPassword(QStringLiteral("13800000002"), wrongCode, QStringLiteral("new-secret"))).code, 1002);
    ASSERT_TRUE(await(api_->resetPassword(QStringLiteral("13800000002"), code, QStringLiteral("new-secret"))).isSuccess());
    EXPECT_EQ(await(api_->resetPassword(QStringLiteral("13800000002"), code, QStringLiteral("other-secret"))).code, 1002);

    token_.reset();
    // The old password now fails with the same code as any wrong one, which shows that the reset
    // replaced it and did not add a second.
    EXPECT_EQ(await(accountApi_->login(QStringLiteral("13800000002"), QStringLiteral("secret-1"))).code, 1001);
    EXPECT_TRUE(await(accountApi_->login(QStringLiteral("13800000002"), QStringLiteral("new-secret"))).isSuccess());
    // A code for an unknown number is never made.
    EXPECT_EQ(await(api_->sendSmsCode(QStringLiteral("13899999999"), SmsSceneEnum::resetPassword)).code, 404);
}

TEST_F(AccountRoutes, PasswordsAreStoredHashedAndAnUploadedAvatarIsServedBack) {
    signUp(QStringLiteral("13800000003"), QStringLiteral("visible-password"));
    QFile database(data_.filePath(QStringLiteral("backend.sqlite")));
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the database file and not a column, so the plain password would be
    // found wherever in the file it was written.
    EXPECT_FALSE(database.readAll().contains("visible-password"));

    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    const QString path = data_.filePath(QStringLiteral("avatar.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
    // Closing writes out what is buffered; uploadFile opens the path anew and could otherwise read
    // an incomplete file.
    file.close();
    const Resp uploaded = await(api_->uploadFile(path));
    ASSERT_TRUE(uploaded.isSuccess()) << uploaded.msg.toStdString();
    // The upload answers with the file's address as JSON text, so the quotes have to be taken off
    // before it can be requested. The bytes that come back must equal those uploaded.
    const ClientResponse served = plain(ClientRequest::get(fromJsonText(uploaded.data)));
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, png);
    EXPECT_EQ(served.header("content-type").value_or(QByteArray()), QByteArrayLiteral("image/png"));
}

TEST_F(AccountRoutes, ADeletedAccountCannotSignInAgain) {
    signUp(QStringLiteral("13800000004"));
    EXPECT_TRUE(await(api_->deleteUser()));
    // The password is the right one, yet the answer is 1001 as for a wrong one: the reply does not
    // tell that the account once existed.
    EXPECT_EQ(await(accountApi_->login(QStringLiteral("13800000004"), QStringLiteral("secret-1"))).code, 1001);
}

TEST_F(AccountRoutes, AnExpiredSignInIsRefusedAsNotSignedIn) {
    standin::StandinOptions options;
    options.address = QStringLiteral("127.0.0.1");
    options.dataDir = data_.path();
    options.testRoutes = true;
    // Long enough for the sign-up and a first request on a loaded machine; the sleep counts from
    // after the sign-in, so it outlasts the lifetime whatever the load.
    constexpr qint64 kLifetimeMs = 5000;
    options.tokenLifetimeMs = kLifetimeMs;
    // Has to come before signUp, so that the account and its token are made by the server with the
    // short lifetime.
    startStandin(options);
    signUp(QStringLiteral("13800000005"));
    // Shows that the token worked before the sleep, so the 401 after it is due to the time passed:
    // 5000 + 200 = 5200 ms, more than the lifetime.
    ASSERT_TRUE(await(accountApi_->getUserConfig()).resp.isSuccess());
    QThread::msleep(kLifetimeMs + 200);
    EXPECT_EQ(await(accountApi_->getUserConfig()).resp.code, 401);
}

}  // namespace
}  // namespace qm::test
