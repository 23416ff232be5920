/*
 * Checks how a history entry turns into JSON and back, and how the in-memory history keeps in step
 * with its database rows. The first tests need no database: they build entries with sendEntry,
 * pass them through toJson, fromJson or readSendHistory, and compare entries, exact texts or error
 * messages. The last one works on a SendHistoryNotifier over a real table, where the list keeps
 * repeated ids but the table holds one row for an id.
 */
#include "core/db/db_test_support.h"
#include "core/db/message_entity_dao.h"
#include "core/lan/send_history_notifier.h"

#include <QJsonDocument>

namespace qm::test {
namespace {

// Fixes everything but the id, path and device, so the expected texts can be written out by hand.
// The id also gives the name: "a" becomes "a.jpg". The time has 250 ms, which shows whether
// fractions of a second survive.
SendHistoryEntry sendEntry(const QString& id, std::optional<QString> path, std::optional<QString> did) {
    return SendHistoryEntry{id,
                            id + QStringLiteral(".jpg"),
                            FileType::image,
                            std::move(path),
                            1234,
                            QStringLiteral("Peer"),
                            std::move(did),
                            QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 250))};
}

TEST(SendHistoryEntry, JsonWritesEveryKeyInOrderAndReadsBack) {
    const SendHistoryEntry full = sendEntry(QStringLiteral("a"), QStringLiteral("/tmp/a.jpg"), QStringLiteral("sp_peer"));
    const SendHistoryEntry bare = sendEntry(QStringLiteral("b"), std::nullopt, std::nullopt);
    // Compares the dumped text and not parsed JSON, because the key order counts. Missing
    // optionals must appear as explicit nulls, while a sent outcome leaves no key at all.
    EXPECT_EQ(bare.toJson().dump(),
              R"({"id":"b","fileName":"b.jpg","fileType":"image","path":null,"fileSize":1234,)"
              R"("receiverAlias":"Peer","receiverDeviceId":null,"timestamp":"2024-05-01T09:30:15.250"})");
    SendHistoryEntry skipped = full;
    skipped.outcome = SendOutcome::skipped;
    EXPECT_EQ(skipped.toJson().at("outcome"), "skipped");
    EXPECT_FALSE(full.toJson().contains("outcome"));
    // The three entries cover filled optionals, empty optionals and an outcome other than sent.
    for (const SendHistoryEntry& original : {full, bare, skipped}) {
        const Result<SendHistoryEntry> read = SendHistoryEntry::fromJson(original.toJson());
        ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
        EXPECT_EQ(*read, original);
    }
}

TEST(SendHistoryEntry, StoredListsReadInOrderOrFailOnTheFirstBrokenText) {
    const auto text = [](const OrderedJson& json) { return QString::fromStdString(json.dump()); };
    // Edits the JSON rather than the entry, so the reader meets the type name as a stored text
    // would carry it.
    OrderedJson apk = sendEntry(QStringLiteral("c"), std::nullopt, std::nullopt).toJson();
    apk["fileType"] = "apk";
    const Result<std::vector<SendHistoryEntry>> stored =
        readSendHistory({text(sendEntry(QStringLiteral("a"), std::nullopt, std::nullopt).toJson()), text(apk)});
    ASSERT_TRUE(stored.ok()) << stored.error().message.toStdString();
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ(stored->at(0).id, QStringLiteral("a"));
    EXPECT_EQ(stored->at(1).fileType, FileType::apk);

    const OrderedJson good = sendEntry(QStringLiteral("a"), std::nullopt, std::nullopt).toJson();
    // Each broken text differs from the good one in a single point, so a failure can have only
    // that cause.
    OrderedJson zip = good;
    zip["fileType"] = "zip";
    OrderedJson noSize = good;
    noSize.erase("fileSize");
    OrderedJson badTime = good;
    badTime["timestamp"] = "yesterday";
    const struct {
        const char* name;
        QString text;
    } broken[] = {{"unknown file type", text(zip)},
                  {"missing size", text(noSize)},
                  {"not a time", text(badTime)},
                  {"not JSON", QStringLiteral("{")}};
    // The broken text comes second, after one that reads well: a single bad text must fail the
    // whole read instead of giving a shorter list.
    for (const auto& c : broken) EXPECT_FALSE(readSendHistory({text(good), c.text}).ok()) << c.name;
    EXPECT_TRUE(readSendHistory({}).ok());
}

// The exact texts of the list older versions stored: each reads back and is written again
// unchanged, an absent or null outcome reads as sent, and a broken text is refused naming the
// first key at fault.
TEST(SendHistoryEntry, StoredTextsReadAndWriteUnchanged) {
    // Gives either the rewritten text or the error message, so one table can hold the accepted and
    // the refused texts alike.
    const auto readBack = [](const char* text) {
        const Result<SendHistoryEntry> read = SendHistoryEntry::fromJson(OrderedJson::parse(text));
        return read ? QString::fromUtf8(jsonBytes(read->toJson())) : read.error().message;
    };
    SendHistoryEntry cancelled = sendEntry(QStringLiteral("a"), QStringLiteral("/tmp/a.jpg"), QStringLiteral("sp_peer"));
    cancelled.outcome = SendOutcome::cancelled;
    constexpr const char* kFull =
        R"({"id":"a","fileName":"a.jpg","fileType":"image","path":"/tmp/a.jpg","fileSize":1234,"receiverAlias":"Peer",)"
        R"("receiverDeviceId":"sp_peer","timestamp":"2024-05-01T09:30:15.250"})";
    constexpr const char* kCancelled =
        R"({"id":"a","fileName":"a.jpg","fileType":"image","path":"/tmp/a.jpg","fileSize":1234,"receiverAlias":"Peer",)"
        R"("receiverDeviceId":"sp_peer","timestamp":"2024-05-01T09:30:15.250","outcome":"cancelled"})";
    // The refused texts also fix the order of the checks. With both a "zip" type and a text as
    // size, the type is reported; without an id, the id is reported before the type; a bad path is
    // reported though the size is missing; and a missing timestamp comes before an unknown
    // outcome. The accepted ones show that shuffled keys, a null outcome and an explicit "sent"
    // all end up as kFull.
    const struct {
        QString got;
        const char* expected;
    } cases[] = {
        {QString::fromUtf8(jsonBytes(cancelled.toJson())), kCancelled},
        {readBack(kFull), kFull},
        {readBack(kCancelled), kCancelled},
        {readBack(R"({"id":"a","fileName":"a.jpg","fileType":"image","path":"/tmp/a.jpg","fileSize":1234,"receiverAlias":"Peer",)"
                  R"("receiverDeviceId":"sp_peer","timestamp":"2024-05-01T09:30:15.250","outcome":null})"),
         kFull},
        {readBack(R"({"outcome":"sent","timestamp":"2024-05-01T09:30:15.250","receiverAlias":"Peer","fileSize":1234,)"
                  R"("fileType":"image","fileName":"a.jpg","id":"a","path":"/tmp/a.jpg","receiverDeviceId":"sp_peer"})"),
         kFull},
        {readBack(R"({"id":"a","fileName":"a","fileType":"zip","fileSize":"1"})"),
         R"(SendHistoryEntry: "fileType" names no known value: "zip")"},
        {readBack(R"({"fileName":"a","fileType":"zip"})"), R"(SendHistoryEntry: "id" is missing)"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"image","path":5})"),
         R"(SendHistoryEntry: "path" must be a text or null)"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"image","fileSize":1.5})"),
         R"(SendHistoryEntry: "fileSize" must be an integer)"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"image","fileSize":1,"receiverAlias":"P","receiverDeviceId":[]})"),
         R"(SendHistoryEntry: "receiverDeviceId" must be a text or null)"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"image","fileSize":1,"receiverAlias":"P","outcome":"lost"})"),
         R"(SendHistoryEntry: "timestamp" is missing)"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"image","fileSize":1,"receiverAlias":"P","timestamp":"yesterday"})"),
         R"(SendHistoryEntry: "timestamp" is not an ISO-8601 date-time)"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"image","fileSize":1,"receiverAlias":"P",)"
                  R"("timestamp":"2024-05-01T09:30:15.250","outcome":"lost"})"),
         R"(SendHistoryEntry: "outcome" names no known value: "lost")"},
        {readBack(R"(7)"), "SendHistoryEntry: not a JSON object"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

class SendHistoryTest : public DatabaseTest {};

TEST_F(SendHistoryTest, RemovingAnEntryDropsItsRowAndEveryListedCopy) {
    // The last argument seeds the list only. No row is written for "stored", which matters for the
    // counts below.
    SendHistoryNotifier history([] { return true; }, MessageEntityDao(database()), {},
                                {sendEntry(QStringLiteral("stored"), std::nullopt, std::nullopt)});
    ASSERT_EQ(history.state().size(), 1u);  // starts with the stored list
    // Adds "a" twice on purpose, to tell the list from the table.
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")})
        ASSERT_TRUE(await(history.addEntry(sendEntry(id, std::nullopt, QStringLiteral("sp_peer")))).ok());
    // One seeded entry plus three added ones.
    ASSERT_EQ(history.state().size(), 4u);
    ASSERT_EQ(valueOf(await(MessageEntityDao(database()).getList())).size(), 2u);  // one row per id

    ASSERT_TRUE(await(history.removeEntry(QStringLiteral("a"))).ok());
    std::vector<QString> left;
    for (const SendHistoryEntry& e : history.state()) left.push_back(e.id);
    // The newest entry comes first: the list was a, b, a, stored, and removing "a" takes both
    // copies while keeping the order of the rest.
    EXPECT_EQ(left, (std::vector<QString>{QStringLiteral("b"), QStringLiteral("stored")}));
    const std::vector<MessageEntityTbData> rows = valueOf(await(MessageEntityDao(database()).getList()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().id, QStringLiteral("b"));

    // An id without a row changes nothing.
    ASSERT_TRUE(await(history.removeEntry(QStringLiteral("none"))).ok());
    // Still "b" and "stored"; removing an unknown id succeeds rather than reporting an error.
    EXPECT_EQ(history.state().size(), 2u);
}

}  // namespace
}  // namespace qm::test
