/*
 * Checks how a direct message is read from JSON, written back and built for sending. One sample
 * entry serves the reading tests: it must survive a round trip with its key order intact, and a
 * table then alters one key at a time to see which changes are accepted. The builders are tested
 * apart from JSON, on two devices.
 */
#include "core/lan/direct_message_entry.h"

#include "core/foundation/device.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

constexpr const char* kEntry =
    R"({"id":"m1","messageType":1,"data":"hello","senderAlias":"A","senderDeviceId":"sp_a","receiverAlias":"B",)"
    R"("receiverDeviceId":"sp_b","status":0,"timestamp":"2026-03-04T05:06:07.089","base64Encoded":false})";

TEST(DirectMessageEntry, RoundTripKeepsKeysOrderAndLocalTimestamp) {
    const Result<DirectMessageEntry> entry = DirectMessageEntry::fromJson(OrderedJson::parse(kEntry));
    ASSERT_TRUE(entry.ok()) << entry.error().message.toStdString();
    // The text has no zone, so it is read as local time; ".089" is 89 milliseconds.
    EXPECT_EQ(entry->timestamp, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
    EXPECT_EQ(entry->toJson().dump(), OrderedJson::parse(kEntry).dump());
}

TEST(DirectMessageEntry, ReadingRules) {
    struct Case {
        const char* key;
        const char* value;  // nullptr: removed
        bool accepted;
    };
    // The values are JSON text, so R"("1")" is a string and "null" a JSON null. Numbers must be
    // whole and of number type, and timestamps may carry microseconds or a "Z". Only base64Encoded
    // may be missing or null, though a string in its place is still rejected.
    const Case cases[] = {
        {"id", nullptr, false},          {"messageType", R"("1")", false}, {"data", "null", false},
        {"senderAlias", nullptr, false}, {"senderDeviceId", "1", false},   {"receiverAlias", nullptr, false},
        {"receiverDeviceId", nullptr, false}, {"status", nullptr, false},  {"status", "1.5", false},
        {"timestamp", nullptr, false},   {"timestamp", R"("yesterday")", false},
        {"timestamp", R"("2026-03-04T05:06:07.089123")", true},
        {"timestamp", R"("2026-03-04T05:06:07Z")", true},
        {"base64Encoded", nullptr, true}, {"base64Encoded", "null", true}, {"base64Encoded", R"("true")", false},
    };
    for (const Case& c : cases) {
        OrderedJson json = OrderedJson::parse(kEntry);
        if (c.value) json[c.key] = OrderedJson::parse(c.value);
        else json.erase(c.key);
        const Result<DirectMessageEntry> entry = DirectMessageEntry::fromJson(json);
        EXPECT_EQ(entry.ok(), c.accepted) << c.key << " = " << (c.value ? c.value : "(missing)");
        // The accepted base64Encoded rows are the missing and the null one, and both must read as
        // false.
        if (entry.ok() && std::string_view(c.key) == "base64Encoded") {
            EXPECT_FALSE(entry->base64Encoded);
        }
    }
}

TEST(DirectMessageEntry, BuildersNeedBothDeviceIds) {
    Device me;
    me.did = QStringLiteral("sp_me");
    me.alias = QStringLiteral("Me");
    Device peer;
    peer.did = QStringLiteral("sp_peer");
    peer.alias = QStringLiteral("Peer");

    const Result<DirectMessageEntry> text = buildTextMessage(peer, me, QStringLiteral("hi"));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->messageType, DirectMessageEntry::text);
    EXPECT_EQ(text->senderDeviceId, QStringLiteral("sp_me"));
    EXPECT_EQ(text->receiverAlias, QStringLiteral("Peer"));
    EXPECT_EQ(text->status, DirectMessageEntry::sending);
    // 36 characters is the length of a UUID written with hyphens and without braces.
    EXPECT_EQ(text->id.size(), 36);

    const Result<DirectMessageEntry> clip = buildClipboardMessage(peer, me, QStringLiteral("aGk="), true);
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(clip->messageType, DirectMessageEntry::clipboard);
    EXPECT_TRUE(clip->base64Encoded);
    EXPECT_NE(clip->id, text->id);

    // The device without an id is tried on both sides, first as receiver and then as sender.
    Device anonymous = peer;
    anonymous.did.reset();
    EXPECT_FALSE(buildTextMessage(anonymous, me, QStringLiteral("hi")).ok());
    EXPECT_FALSE(buildTextMessage(peer, anonymous, QStringLiteral("hi")).ok());
}

}  // namespace
}  // namespace qm
