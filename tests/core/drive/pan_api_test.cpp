/*
 * Runs the drive calls of PanApi against a scripted backend: a test sets the answer for a route,
 * makes the call, then looks at the parsed result and at the request that was sent. The fixture
 * hands PanApi a callback for storing synced passwords and records its calls, so their order can
 * be compared. KvoDriveBackend is placed on top of the same PanApi to show that its callback
 * interface passes on the code, message and list.
 */
#include "core/backend/scripted_backend_fixture.h"
#include "core/drive/kvo_drive_backend.h"
#include "core/drive/pan_api.h"

#include <gtest/gtest.h>

#include <optional>

namespace qm {
namespace {

// PanApi takes the api_ object at construction, so pans_ is an optional that is filled only after
// the base SetUp has run. The callback writes down uuid and password and answers with a finished,
// successful Status, so nothing is really stored.
class PanApiTest : public test::ScriptedBackendTest {
protected:
    void SetUp() override {
        ScriptedBackendTest::SetUp();
        pans_.emplace(*api_, [this](const QString& uuid, const QString& pwd) {
            calls_.push_back(QStringLiteral("setEncryptPanPass %1 %2").arg(uuid, pwd));
            return ready(Status());
        });
    }

    std::optional<PanApi> pans_;
};

OrderedJson driveType() {
    return {{"id", 3}, {"name", "Nut"}, {"logoUrl", "l"}, {"serverUrl", "https://dav.example/dav"}, {"type", "webdav"}};
}

// Builds one drive record as the backend sends it. The password is a JSON value so that a test can
// pass null as well as text. serverUrl is null on purpose, which makes the address come from the
// nested drive type.
OrderedJson drive(qint64 id, const char* uuid, OrderedJson pwd) {
    return {{"id", id},       {"panId", 3},      {"customName", "mine"}, {"pwd", std::move(pwd)}, {"serverUrl", nullptr},
            {"uuid", uuid},   {"account", "me"}, {"panRespVO", driveType()}};
}

// The drive list keeps each synced password before it answers, in list order; the drive list's
// backend sees the same answer; a refused or broken answer comes back with an empty list.
TEST_F(PanApiTest, DriveListStoresSyncedPasswordsBeforeItAnswers) {
    const QString list = QStringLiteral("/app-api/kvo/user-pan/list");
    // u2 has a null password, so three drives are listed but only u1 and u3 reach the password
    // callback.
    answer(list, 0, {drive(1, "u1", "enc-1"), drive(2, "u2", nullptr), drive(3, "u3", "enc-3")});
    const RespOf<std::vector<UserPanInfo>> drives = await(pans_->getUserPanList());
    ASSERT_TRUE(drives.value.has_value());
    ASSERT_EQ(drives.value->size(), 3u);
    EXPECT_EQ(drives.value->front().effectiveServerUrl(), QStringLiteral("https://dav.example/dav"));
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("setEncryptPanPass u1 enc-1"), QStringLiteral("setEncryptPanPass u3 enc-3")}));
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("GET /app-api/kvo/user-pan/list"));

    KvoDriveBackend backend(*pans_);
    std::optional<UserPanListAnswer> listed;
    // This interface answers through a callback, so the test has to run the event loop until the
    // optional is filled.
    backend.getUserPanList(&receiver_, [&listed](UserPanListAnswer a) { listed = std::move(a); });
    ASSERT_TRUE(test::processEventsUntil([&] { return listed.has_value(); }, 30000));
    EXPECT_EQ(listed->code, 0);
    EXPECT_EQ(listed->list.size(), 3u);

    answer(list, 401, nullptr, "signed out");
    // Without the reset the wait below would end at once on the earlier answer, and the 401 would
    // not be seen.
    listed.reset();
    backend.getUserPanList(&receiver_, [&listed](UserPanListAnswer a) { listed = std::move(a); });
    ASSERT_TRUE(test::processEventsUntil([&] { return listed.has_value(); }, 30000));
    EXPECT_EQ(listed->code, 401);
    EXPECT_EQ(listed->msg, QStringLiteral("signed out"));
    EXPECT_TRUE(listed->list.empty());

    // The second record has nothing but an id. One unreadable record fails the whole answer with
    // -1, although the backend's code was 0 and the first record is complete.
    answer(list, 0, {drive(1, "u1", "enc-1"), OrderedJson{{"id", 2}}});
    EXPECT_EQ(await(pans_->getUserPanList()).resp.code, -1);
}

// Creating, changing and deleting a drive send their routes and bodies; the drive types come from
// the page's list.
TEST_F(PanApiTest, DriveOperationsSendTheirRoutesAndBodies) {
    answer(QStringLiteral("/app-api/kvo/user-pan/create"), 0, drive(7, "u7", "enc"));
    const RespOf<UserPanInfo> created = await(pans_->createUserPan(QStringLiteral("mine"), QStringLiteral("enc"), 3,
                                                                  QStringLiteral("https://dav"), QStringLiteral("me")));
    EXPECT_EQ(created.value->uuid, QStringLiteral("u7"));
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("POST /app-api/kvo/user-pan/create"));
    EXPECT_EQ(lastBody(), OrderedJson::parse(
                              R"({"customName":"mine","pwd":"enc","panId":3,"serverUrl":"https://dav","account":"me"})"));

    answer(QStringLiteral("/app-api/kvo/user-pan/update"), 0, drive(7, "u7", nullptr));
    // The missing password is sent as an explicit null in the body and not left out.
    EXPECT_EQ(await(pans_->updateUserPan(7, 3, QStringLiteral("mine"), std::nullopt, QStringLiteral("https://dav"),
                                        QStringLiteral("me")))
                  .value->id,
              7);
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("PUT /app-api/kvo/user-pan/update"));
    EXPECT_EQ(lastBody(), OrderedJson::parse(
                              R"({"id":7,"panId":3,"customName":"mine","pwd":null,"serverUrl":"https://dav","account":"me"})"));

    answer(QStringLiteral("/app-api/kvo/user-pan/delete"), 0, true);
    EXPECT_EQ(await(pans_->deleteUserPan(7)).code, 0);
    // The id of the drive to delete travels in the query string, not in a body.
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("DELETE /app-api/kvo/user-pan/delete?id=7"));

    // The page answer wraps its records in an object under "list", unlike the drive list, which is
    // a bare array.
    answer(QStringLiteral("/app-api/kvo/pan/page"), 0, OrderedJson{{"list", {driveType(), driveType()}}});
    const RespOf<std::vector<PanInfo>> types = await(pans_->getPanList());
    ASSERT_TRUE(types.value.has_value());
    EXPECT_EQ(types.value->size(), 2u);
    // A 502 with an empty text body holds no JSON to take a code from. The call then answers -1
    // itself, with an empty array as its data, so a caller can still treat the data as a list.
    answers_[QStringLiteral("/app-api/kvo/pan/page")] = Server::Response{502, "text/plain", ""};
    const RespOf<std::vector<PanInfo>> failed = await(pans_->getPanList());
    EXPECT_EQ(failed.resp.code, -1);
    EXPECT_EQ(failed.resp.data, OrderedJson::array());
}

}  // namespace
}  // namespace qm
