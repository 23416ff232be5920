/*
 * Runs CloudApi against answers scripted per route and checks both directions: what is sent, and
 * how the payload becomes a typed value. A test first queues an answer with answer(), then lets
 * the call finish through await(), and afterwards reads the result, the last request body or
 * target, and the entries collected in calls_. The answer must be queued before the call it
 * serves. Since calls_ is shared by the steps of a test, it is cleared between them where a step
 * expects an exact list.
 */
#include "core/backend/scripted_backend_fixture.h"
#include "core/cloud/cloud_api.h"
#include "core/db/db_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace qm {
namespace {

// The base class provides api_, the scripted answers and calls_; cloud_ is the object under test,
// built on api_.
class CloudApiTest : public test::ScriptedBackendTest {
protected:
    void SetUp() override {
        ScriptedBackendTest::SetUp();
        // The base SetUp has to run first, because api_ is dereferenced here. The optional lets
        // cloud_ stay empty until then.
        cloud_.emplace(*api_);
    }

    std::optional<CloudApi> cloud_;
};

TEST_F(CloudApiTest, DeviceRegistrationSendsAPlaceholderAddressAndTheRealFingerprint) {
    Device device;
    device.did = QStringLiteral("  sp_self ");
    device.ip = QStringLiteral("192.168.1.5");
    device.port = 53317;
    device.fingerprint = QStringLiteral("ABCDEF");
    device.alias = QStringLiteral("Desk");
    device.allIps = QStringList{QStringLiteral("192.168.1.5")};
    // Starting from the device's own JSON gives the answer the full set of fields a readable
    // record needs; the lines below then change what the backend returns differently, such as the
    // did without its surrounding spaces.
    OrderedJson registered = device.toJson();
    registered["did"] = "sp_self";
    registered["ip"] = "-";
    registered["token"] = "user-sig";

    const struct {
        OrderedJson allIps;
        QStringList expected;
    } cases[] = {{"10.0.0.1,10.0.0.2", {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")}},
                 {"10.0.0.1", {QStringLiteral("10.0.0.1")}},
                 {nullptr, {}}};
    for (const auto& c : cases) {
        registered["allIps"] = c.allIps;
        answer(QStringLiteral("/app-api/kvo/device/register"), 0, registered);
        const RespOf<ImStateData> state = await(cloud_->registerDevice(device));
        ASSERT_TRUE(state.value.has_value()) << state.resp.msg.toStdString();
        EXPECT_EQ(state.value->token, QStringLiteral("user-sig"));
        EXPECT_EQ(state.value->device.allIps.value_or(QStringList()), c.expected);
        EXPECT_EQ(state.value->device.did, QStringLiteral("sp_self"));
    }
    // The body is that of the last round, but the same device goes out in all three. The did is
    // trimmed, while the real ip, port 53317 and address list are replaced by "-", 0 and "-".
    const OrderedJson body = lastBody();
    EXPECT_EQ(body.at("did"), "sp_self");
    EXPECT_EQ(body.at("ip"), "-");
    EXPECT_EQ(body.at("port"), 0);
    EXPECT_EQ(body.at("allIps"), "-");
    EXPECT_EQ(body.at("fingerprint"), "ABCDEF");
    // A successful registration neither signs out nor opens the login page.
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(CloudApiTest, DeviceRegistrationSpecialCodes) {
    Device device;
    device.did = QStringLiteral("sp_self");
    // Code 4022 is not handed through: the caller gets -1 with a text of the client's own instead
    // of "too many", and a logout is triggered.
    answer(QStringLiteral("/app-api/kvo/device/register"), 4022, nullptr, "too many");
    RespOf<ImStateData> state = await(cloud_->registerDevice(device));
    EXPECT_EQ(state.resp, (Resp{-1, QStringLiteral("Too many devices are signed in: sign-in failed"), OrderedJson::array()}));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("logout")});

    calls_.clear();
    // Code 401 keeps its code and message and leads to the login page, without a logout.
    answer(QStringLiteral("/app-api/kvo/device/register"), 401, nullptr, "sign in");
    state = await(cloud_->registerDevice(device));
    EXPECT_EQ(state.resp, (Resp{401, QStringLiteral("sign in"), nullptr}));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("LoginPage")});

    calls_.clear();
    // Code 0 alone is not success. A record holding nothing but the did cannot be read as a
    // device, so the result turns into -1.
    answer(QStringLiteral("/app-api/kvo/device/register"), 0, OrderedJson{{"did", "sp_self"}});
    EXPECT_EQ(await(cloud_->registerDevice(device)).resp.code, -1);
}

TEST_F(CloudApiTest, StorageOperationsSendTheirRoutesAndBodies) {
    // The secret key is left unset, and the bodies below must carry it as an explicit null rather
    // than drop the field.
    const StorageAccessConfig config{5, QStringLiteral("s3"), QStringLiteral("AK"), std::nullopt, QStringLiteral("b"),
                                     QStringLiteral("https://s3"), QStringLiteral("r1"), true};
    const CloudApi a = *cloud_;
    // Creating leaves the id out of the body, updating includes it, and deleting puts it in the
    // query with a null body. The lambdas hold copies of the API object and the config, so they do
    // not depend on these locals.
    expectEnvelopeOperations({
        {"choose storage", [a] { return a.setUserStorageAccessConfig(5); }, "POST /app-api/kvo/msg/setUserStorageAccessConfig",
         R"({"accessConfigId":5,"enableAutoDownload":null,"maxWifiAutoDownloadSize":null,"maxOtherNetAutoDownloadSize":null})"},
        {"create storage", [a, config] { return a.createStorageAccessConfig(config); },
         "POST /app-api/kvo/storage-access-config/create",
         R"({"type":"s3","accessKey":"AK","secretKey":null,"bucketName":"b","serverUrl":"https://s3","region":"r1","pathStyle":true})"},
        {"update storage", [a, config] { return a.updateStorageAccessConfig(config); },
         "PUT /app-api/kvo/storage-access-config/update",
         R"({"id":5,"type":"s3","accessKey":"AK","secretKey":null,"bucketName":"b","serverUrl":"https://s3","region":"r1","pathStyle":true})"},
        {"delete storage", [a] { return a.deleteStorageAccessConfig(5); },
         "DELETE /app-api/kvo/storage-access-config/delete?id=5", "null"},
    });
}

TEST_F(CloudApiTest, RecordsAreReadFromThePayload) {
    const OrderedJson storage{{"id", 5},           {"type", "s3"},          {"accessKey", "AK"}, {"secretKey", nullptr},
                              {"bucketName", "b"}, {"serverUrl", "https://s3"}, {"region", "r"}, {"pathStyle", true}};
    answer(QStringLiteral("/app-api/kvo/msg/getUserStorageAccessConfig"), 0, storage, "done");
    // Two optionals are nested: the outer one tells whether the answer could be read, the inner
    // one whether a configuration is chosen.
    RespOf<std::optional<StorageAccessConfig>> config = await(cloud_->getUserStorageAccessConfig());
    ASSERT_TRUE(config.value && config.value->has_value());
    EXPECT_EQ((*config.value)->bucketName, QStringLiteral("b"));
    // The backend's "done" is not passed on; a successful read has an empty message.
    EXPECT_EQ(config.resp.msg, QString());
    {
        // No configuration chosen is an answer of its own: no failure, nothing logged as an error.
        test::LogCapture logs;
        for (const OrderedJson& none : {OrderedJson(), OrderedJson::object()}) {
            answer(QStringLiteral("/app-api/kvo/msg/getUserStorageAccessConfig"), 0, none);
            config = await(cloud_->getUserStorageAccessConfig());
            EXPECT_EQ(config.resp.code, 0) << none.dump();
            ASSERT_TRUE(config.value.has_value());
            EXPECT_FALSE(config.value->has_value());
        }
        for (const LogRecord& line : logs.records(QStringLiteral("kvoApi"))) {
            EXPECT_FALSE(line.message.contains(QStringLiteral("error"))) << line.message.toStdString();
        }
    }
    // Unlike null or an empty object, a record with some fields but no type counts as an error,
    // and the outer optional stays empty.
    answer(QStringLiteral("/app-api/kvo/msg/getUserStorageAccessConfig"), 0, OrderedJson{{"id", 5}});
    config = await(cloud_->getUserStorageAccessConfig());
    EXPECT_EQ(config.resp.code, -1) << "a record without its kind is still unreadable";
    EXPECT_FALSE(config.value.has_value());

    // Storage configurations come wrapped in an object under "list", whereas the device list
    // further down is a bare array.
    answer(QStringLiteral("/app-api/kvo/storage-access-config/page"), 0, OrderedJson{{"list", {storage, storage}}});
    EXPECT_EQ(await(cloud_->getStorageAccessConfigList()).value->size(), 2u);
    EXPECT_EQ(lastMethodAndTarget(), QStringLiteral("GET /app-api/kvo/storage-access-config/page?pageSize=100"));

    const OrderedJson device{{"id", 1},          {"uuid", "u"},    {"did", "sp_a"},        {"ip", "-"},
                             {"version", "2.0"}, {"port", 0},      {"https", true},        {"fingerprint", "F"},
                             {"alias", "A"},     {"deviceModel", "M"}, {"deviceType", "desktop"}, {"allIps", "-"},
                             {"userId", 9}};
    answer(QStringLiteral("/app-api/kvo/device/list"), 0, {device, device});
    EXPECT_EQ(await(cloud_->getUserDevices()).value->size(), 2u);
    // A device that reported no model is listed without one; the rest of the list still counts.
    OrderedJson withoutModel = device;
    withoutModel.erase("deviceModel");
    answer(QStringLiteral("/app-api/kvo/device/list"), 0, {device, withoutModel});
    const auto listed = await(cloud_->getUserDevices());
    EXPECT_EQ(listed.resp.code, 0);
    ASSERT_TRUE(listed.value.has_value());
    EXPECT_EQ(listed.value->size(), 2u);
}
}  // namespace
}  // namespace qm
