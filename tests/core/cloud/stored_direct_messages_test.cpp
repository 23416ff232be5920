/*
 * Checks that direct messages kept as JSON strings in the preferences file come back in stored
 * order, with an undecodable one passed over and logged.
 */
#include "core/cloud/stored_direct_messages.h"
#include "core/settings/settings_fixture.h"

namespace qm {
namespace {

using test::SettingsTest;

class StoredDirectMessagesTest : public SettingsTest {};

TEST_F(StoredDirectMessagesTest, KeepTheirOrderAndSkipWhatDoesNotDecode) {
    DirectMessageEntry message;
    message.id = QStringLiteral("m1");
    message.data = QStringLiteral("hello");
    message.senderAlias = QStringLiteral("S");
    message.senderDeviceId = QStringLiteral("sd");
    message.receiverAlias = QStringLiteral("R");
    message.receiverDeviceId = QStringLiteral("rd");
    message.timestamp = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    DirectMessageEntry second = message;
    second.id = QStringLiteral("m2");
    // m2 stands before m1 with the same timestamp, and the broken string lies between them:
    // sorting by id or stopping at the first bad entry would both show in the result.
    const nlohmann::json file = {
        {"pn_direct_message_history", {second.toJson().dump(), "not json", message.toJson().dump()}},
    };
    writeFile(preferencesPath(), QByteArray::fromStdString(file.dump()));
    const auto service = open();
    ASSERT_TRUE(service);
    EXPECT_EQ(storedDirectMessages(*service), (std::vector<DirectMessageEntry>{second, message}));
    EXPECT_TRUE(logged(QStringLiteral("pn_direct_message_history could not be read")));
}

}  // namespace
}  // namespace qm
