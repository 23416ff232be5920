#include "core/db/db_test_support.h"
#include "core/db/message_entity_dao.h"
#include "core/lan/receive_history_notifier.h"

namespace qm::test {
namespace {

ReceiveHistoryEntry entry(const QString& id, std::optional<QString> path, std::optional<QString> did) {
    ReceiveHistoryEntry made;
    made.id = id;
    made.fileName = id + QStringLiteral(".mp4");
    made.fileType = FileType::video;
    made.path = std::move(path);
    made.fileSize = 4096;
    made.senderAlias = QStringLiteral("Peer");
    made.senderDeviceId = std::move(did);
    made.timestamp = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 250));
    return made;
}

QString textOf(const OrderedJson& json) { return QString::fromStdString(json.dump()); }

TEST(ReceiveHistoryEntry, JsonWritesEveryKeyInOrderAndReadsBack) {
    ReceiveHistoryEntry full = entry(QStringLiteral("a"), QStringLiteral("/home/me/Downloads/a.mp4"), QStringLiteral("sp_peer"));
    full.mediaId = QStringLiteral("media-7");
    full.savedToGallery = true;
    const ReceiveHistoryEntry bare = entry(QStringLiteral("b"), std::nullopt, std::nullopt);
    EXPECT_EQ(bare.toJson().dump(),
              R"({"id":"b","fileName":"b.mp4","fileType":"video","mediaId":null,"path":null,"savedToGallery":false,)"
              R"("fileSize":4096,"senderAlias":"Peer","senderDeviceId":null,"timestamp":"2024-05-01T09:30:15.250"})");
    for (const ReceiveHistoryEntry& original : {full, bare}) {
        const Result<ReceiveHistoryEntry> read = ReceiveHistoryEntry::fromJson(original.toJson());
        ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
        EXPECT_EQ(*read, original);
    }
}

TEST(ReceiveHistoryEntry, StoredListsReadInOrderOrFailOnTheFirstBrokenText) {
    const OrderedJson good = entry(QStringLiteral("a"), std::nullopt, std::nullopt).toJson();
    OrderedJson apk = entry(QStringLiteral("c"), std::nullopt, std::nullopt).toJson();
    apk["fileType"] = "apk";
    const Result<std::vector<ReceiveHistoryEntry>> stored = readReceiveHistory({textOf(good), textOf(apk)});
    ASSERT_TRUE(stored.ok()) << stored.error().message.toStdString();
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ(stored->at(0).id, QStringLiteral("a"));
    EXPECT_EQ(stored->at(1).fileType, FileType::apk);
    EXPECT_TRUE(readReceiveHistory({}).ok());

    const auto changed = [&good](const char* key, const OrderedJson& value) {
        OrderedJson json = good;
        json[key] = value;
        return textOf(json);
    };
    OrderedJson noGallery = good;
    noGallery.erase("savedToGallery");
    const struct {
        const char* name;
        QString text;
    } broken[] = {{"unknown file type", changed("fileType", "zip")},
                  {"gallery flag missing", textOf(noGallery)},
                  {"gallery flag as text", changed("savedToGallery", "true")},
                  {"sender alias null", changed("senderAlias", nullptr)},
                  {"device id not a text", changed("senderDeviceId", 12)},
                  {"size as text", changed("fileSize", "4096")},
                  {"not a time", changed("timestamp", "yesterday")},
                  {"not JSON", QStringLiteral("{")}};
    for (const auto& c : broken) {
        const Result<std::vector<ReceiveHistoryEntry>> read = readReceiveHistory({textOf(good), c.text});
        EXPECT_FALSE(read.ok()) << c.name;
    }
}

// The exact texts of the list older versions stored: each reads back and is written again
// unchanged, and a broken text is refused naming the first key at fault.
TEST(ReceiveHistoryEntry, StoredTextsReadAndWriteUnchanged) {
    const auto readBack = [](const char* text) {
        const Result<ReceiveHistoryEntry> read = ReceiveHistoryEntry::fromJson(OrderedJson::parse(text));
        return read ? QString::fromUtf8(jsonBytes(read->toJson())) : read.error().message;
    };
    ReceiveHistoryEntry full = entry(QStringLiteral("a"), QStringLiteral("/home/me/a.mp4"), QStringLiteral("sp_peer"));
    full.mediaId = QStringLiteral("media-7");
    full.savedToGallery = true;
    constexpr const char* kFull =
        R"({"id":"a","fileName":"a.mp4","fileType":"video","mediaId":"media-7","path":"/home/me/a.mp4","savedToGallery":true,)"
        R"("fileSize":4096,"senderAlias":"Peer","senderDeviceId":"sp_peer","timestamp":"2024-05-01T09:30:15.250"})";
    const struct {
        QString got;
        const char* expected;
    } cases[] = {
        {QString::fromUtf8(jsonBytes(full.toJson())), kFull},
        {readBack(kFull), kFull},
        {readBack(R"({"timestamp":"2024-05-01T09:30:15.250","senderAlias":"Peer","fileSize":4096,"savedToGallery":true,)"
                  R"("fileType":"video","fileName":"a.mp4","id":"a","mediaId":"media-7","path":"/home/me/a.mp4",)"
                  R"("senderDeviceId":"sp_peer","unknown":1})"),
         kFull},
        {readBack(R"({"id":"a","fileName":"a","fileType":"zip","savedToGallery":"true"})"),
         R"(ReceiveHistoryEntry: "fileType" names no known value: "zip")"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"video","mediaId":3})"),
         R"(ReceiveHistoryEntry: "mediaId" must be a text or null)"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"video","savedToGallery":"true"})"),
         R"(ReceiveHistoryEntry: "savedToGallery" must be a boolean)"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"video","savedToGallery":false,"fileSize":1,"senderAlias":null})"),
         R"(ReceiveHistoryEntry: "senderAlias" is missing)"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"video","savedToGallery":false,"fileSize":1,"senderAlias":"P",)"
                  R"("timestamp":"2024-13-01T00:00:00.000"})"),
         R"(ReceiveHistoryEntry: "timestamp" is not an ISO-8601 date-time)"},
        {readBack(R"({"id":"a","fileName":"a","fileType":"video","savedToGallery":false,"fileSize":1,"senderAlias":"P",)"
                  R"("timestamp":12})"),
         R"(ReceiveHistoryEntry: "timestamp" must be a text)"},
        {readBack(R"(["a"])"), "ReceiveHistoryEntry: not a JSON object"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

// Records what reaches the conversations.
struct RecordingTimelines : ConversationTimelines {
    void putReceiveEntry(const ReceiveHistoryEntry& entry, bool publish) override {
        put.push_back(entry.id);
        EXPECT_TRUE(publish);
    }
    std::vector<QString> put;
};

class ReceiveHistoryTest : public DatabaseTest {
protected:
    std::vector<QString> ids(const ReceiveHistoryNotifier& history) const {
        std::vector<QString> listed;
        for (const ReceiveHistoryEntry& e : history.state()) listed.push_back(e.id);
        return listed;
    }
    std::vector<MessageEntityTbData> rows() { return valueOf(await(MessageEntityDao(database()).getList())); }
    // Adds the entry and waits for its answer.
    Status add(ReceiveHistoryNotifier& history, const ReceiveHistoryEntry& added) {
        auto [future, promise] = Future<Status>::make();
        history.addEntry(added, [promise = promise](Status status) { promise.set(status); });
        return await(future);
    }
};

TEST_F(ReceiveHistoryTest, RemovingAnEntryDropsItsRowAndEveryListedCopy) {
    RecordingTimelines timelines;
    ReceiveHistoryNotifier history([] { return true; }, MessageEntityDao(database()), &timelines,
                                   {entry(QStringLiteral("stored"), std::nullopt, std::nullopt)});
    ASSERT_EQ(ids(history), std::vector<QString>{QStringLiteral("stored")});  // starts with the stored list
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")})
        ASSERT_TRUE(add(history, entry(id, QStringLiteral("/d/") + id, QStringLiteral("sp_peer"))).ok());
    EXPECT_EQ(ids(history), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"),
                                                  QStringLiteral("stored")}));
    EXPECT_EQ(timelines.put, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
    ASSERT_EQ(rows().size(), 2u);  // one row per id

    ASSERT_TRUE(await(history.removeEntry(QStringLiteral("a"))).ok());
    EXPECT_EQ(ids(history), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("stored")}));
    const std::vector<MessageEntityTbData> left = rows();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().id, QStringLiteral("b"));

    // An id without a row changes nothing.
    ASSERT_TRUE(await(history.removeEntry(QStringLiteral("none"))).ok());
    EXPECT_EQ(ids(history).size(), 2u);
}

TEST_F(ReceiveHistoryTest, KeepsTheNewest200InMemoryAndEveryRowAndRecordsNothingWhenSwitchedOff) {
    bool saving = true;
    RecordingTimelines timelines;
    ReceiveHistoryNotifier history([&saving] { return saving; }, MessageEntityDao(database()), &timelines);
    for (int i = 0; i < 201; ++i)
        ASSERT_TRUE(add(history, entry(QString::number(i), std::nullopt, std::nullopt)).ok());
    ASSERT_EQ(history.state().size(), 200u);
    EXPECT_EQ(history.state().front().id, QStringLiteral("200"));
    EXPECT_EQ(history.state().back().id, QStringLiteral("1"));
    EXPECT_EQ(rows().size(), 201u);

    saving = false;
    ASSERT_TRUE(add(history, entry(QStringLiteral("off"), std::nullopt, std::nullopt)).ok());
    EXPECT_EQ(history.state().front().id, QStringLiteral("200"));
    EXPECT_EQ(rows().size(), 201u);
    EXPECT_EQ(timelines.put.size(), 201u);
}

}  // namespace
}  // namespace qm::test
