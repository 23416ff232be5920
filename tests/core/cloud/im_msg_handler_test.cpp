// Who may send which kind of message over the channel.
#include "core/cloud/im_msg_handler.h"

#include "core/cloud/im_client.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The two groups mirror each other: texts, files and device notices pass from the backend address
// and fail from a device, while address requests and replies pass from a device and fail from the
// backend. A device's address is the user id, a dash and the device id, so "42-sp_laptop" belongs
// to user 42, who is signed in here.
TEST(ImSenderRule, BackendNoticesOnlyFromTheBackendAddressDetectionOnlyFromOwnDevices) {
    const QString backend = QString::fromLatin1(kImBackendSender);
    const QString laptop = QStringLiteral("42-sp_laptop");
    const QString strangerDevice = QStringLiteral("7-sp_laptop");
    const QString unlisted = QStringLiteral("42-sp_unlisted");
    struct Case {
        qint64 kind;
        QString senderDeviceId;
        QString sender;
        bool accepted;
    };
    // The claimed id " sp_laptop " passes, so spaces around it do not count. In the row with an
    // empty id, the address "42-" does fit user and device, and it is still refused. Kind 7 is
    // refused even from the backend.
    const Case cases[] = {
        {imkind::kText, QStringLiteral("sp_laptop"), backend, true},
        {imkind::kFiles, QStringLiteral("sp_laptop"), backend, true},
        {imkind::kDeviceOnline, QStringLiteral("sp_laptop"), backend, true},
        {imkind::kDeviceOffline, QStringLiteral("sp_laptop"), backend, true},
        {imkind::kDeviceKickedOff, QStringLiteral("sp_laptop"), backend, true},
        {imkind::kText, QStringLiteral("sp_laptop"), laptop, false},
        {imkind::kFiles, QStringLiteral("sp_laptop"), laptop, false},
        {imkind::kDeviceOnline, QStringLiteral("sp_laptop"), laptop, false},
        {imkind::kDeviceOffline, QStringLiteral("sp_laptop"), laptop, false},
        {imkind::kDeviceKickedOff, QStringLiteral("sp_laptop"), laptop, false},
        {imkind::kDeviceKickedOff, QStringLiteral("sp_laptop"), strangerDevice, false},
        {imkind::kAddressRequest, QStringLiteral("sp_laptop"), laptop, true},
        {imkind::kAddressReply, QStringLiteral("sp_laptop"), laptop, true},
        {imkind::kAddressRequest, QStringLiteral(" sp_laptop "), laptop, true},
        {imkind::kAddressRequest, QStringLiteral("sp_laptop"), backend, false},
        {imkind::kAddressRequest, QStringLiteral("sp_laptop"), strangerDevice, false},
        {imkind::kAddressReply, QStringLiteral("sp_laptop"), strangerDevice, false},
        {imkind::kAddressRequest, QStringLiteral("sp_unlisted"), unlisted, false},
        // A device may not speak for another device of the user.
        {imkind::kAddressRequest, QStringLiteral("sp_phone"), laptop, false},
        {imkind::kAddressReply, QString(), QStringLiteral("42-"), false},
        {7, QStringLiteral("sp_laptop"), backend, false},
    };
    // sp_unlisted is left out so that its row, whose address fits user 42, fails on this check
    // alone. sp_phone is included so that its row fails on the mismatch with the laptop's address.
    const auto isOwnDevice = [](const QString& did) {
        return did == QStringLiteral("sp_laptop") || did == QStringLiteral("sp_phone");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 from %2 as %3").arg(c.kind).arg(c.sender, c.senderDeviceId).toStdString());
        CloudMsgData message;
        message.msgType = c.kind;
        message.senderDeviceId = c.senderDeviceId;
        message.receiverDeviceId = QStringLiteral("sp_desk");
        EXPECT_EQ(mayHaveSent(message, c.sender, 42, isOwnDevice), c.accepted);
    }
}

TEST(ImSenderRule, NoDeviceMayAskWhileSignedOut) {
    CloudMsgData request;
    request.msgType = imkind::kAddressRequest;
    request.senderDeviceId = QStringLiteral("sp_laptop");
    // The address fits user 0 and the callback accepts any device, which leaves the user id 0 as
    // the reason for the refusal.
    EXPECT_FALSE(mayHaveSent(request, QStringLiteral("0-sp_laptop"), 0, [](const QString&) { return true; }));
}

}  // namespace
}  // namespace qm
