/*
 * Checks how a drive record from the backend becomes a UserPanInfo. Each test starts from a
 * complete, valid JSON record with the drive type nested inside, alters it where needed and passes
 * it to fromMap. The results show which fields are required, which ones fall back to the drive
 * type, and that the text form leaves out the password.
 */
#include "core/drive/pan_info.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

OrderedJson panJson() {
    return OrderedJson::parse(R"({"id": 3, "name": "Jianguo", "type": "webdav", "offcialUrl": "https://jg.example",
                                  "logoUrl": "https://jg.example/logo.png", "serverUrl": "https://dav.jg.example/dav/"})");
}

// A fresh record is built on each call, so a test may erase or overwrite keys without touching the
// input of another case.
OrderedJson userPanJson() {
    OrderedJson json = OrderedJson::parse(R"({"id": 41, "panId": 3, "customName": "Work", "pwd": "gAAAAtoken",
        "serverUrl": "https://own.example/dav", "uuid": "u-1", "account": "alice"})");
    json["panRespVO"] = panJson();
    return json;
}

TEST(PanInfo, ReadsTheBackendsRecords) {
    const Result<UserPanInfo> read = UserPanInfo::fromMap(userPanJson());
    ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
    const UserPanInfo& drive = read.value();
    EXPECT_EQ(drive.id, 41);
    EXPECT_EQ(drive.customName, QStringLiteral("Work"));
    EXPECT_EQ(drive.pwd, QStringLiteral("gAAAAtoken"));
    EXPECT_EQ(drive.uuid, QStringLiteral("u-1"));
    EXPECT_EQ(drive.account, QStringLiteral("alice"));
    EXPECT_EQ(drive.pan.id, 3);
    EXPECT_EQ(drive.pan.name, QStringLiteral("Jianguo"));
    // The drive and its type both have an address here, and the drive's own one wins.
    EXPECT_EQ(drive.effectiveServerUrl(), QStringLiteral("https://own.example/dav"));
}

TEST(PanInfo, NamesAndAddressesFallBackToTheDriveType) {
    // A null customName alone could mean a key that is absent or a key whose value is null.
    // dropCustomName tells the two apart.
    struct Case {
        const char* what;
        OrderedJson customName;  // null: key left out
        bool dropCustomName;
        const char* shownName;
    };
    // A name made of white space counts as no name and gives way to "Jianguo". A real name is kept
    // exactly as sent: " Home " keeps its spaces.
    const Case cases[] = {
        {"missing", nullptr, true, "Jianguo"},
        {"null", nullptr, false, "Jianguo"},
        {"blank", " \t ", false, "Jianguo"},
        {"own", " Home ", false, " Home "},
    };
    for (const Case& c : cases) {
        OrderedJson json = userPanJson();
        if (c.dropCustomName) json.erase("customName");
        else json["customName"] = c.customName;
        // With the drive's own address gone, each case also has to yield the address of the drive
        // type.
        json.erase("serverUrl");
        const Result<UserPanInfo> read = UserPanInfo::fromMap(json);
        ASSERT_TRUE(read.ok()) << c.what;
        EXPECT_EQ(read->customName, QString::fromUtf8(c.shownName)) << c.what;
        EXPECT_EQ(read->effectiveServerUrl(), QStringLiteral("https://dav.jg.example/dav/")) << c.what;
    }

    // Null on the drive and no key on the type leave no address at all. The record is still
    // accepted, and the address is nullopt rather than an empty string.
    OrderedJson neither = userPanJson();
    neither["serverUrl"] = nullptr;
    neither["panRespVO"].erase("serverUrl");
    EXPECT_EQ(UserPanInfo::fromMap(neither)->effectiveServerUrl(), std::nullopt);
}

TEST(PanInfo, RefusesRecordsThatBreakTheirRules) {
    struct Case {
        const char* what;
        void (*change)(OrderedJson&);
    };
    // Each case breaks the valid record in one place, so a refusal can only come from that change.
    // The text "3" is not converted to a number, neither for panId nor for the id of the nested
    // type.
    const Case cases[] = {
        {"panId not an integer", [](OrderedJson& j) { j["panId"] = "3"; }},
        {"no uuid", [](OrderedJson& j) { j.erase("uuid"); }},
        {"no account", [](OrderedJson& j) { j.erase("account"); }},
        {"no drive type", [](OrderedJson& j) { j.erase("panRespVO"); }},
        {"drive type without its kind", [](OrderedJson& j) { j["panRespVO"].erase("type"); }},
        {"drive type without a logo", [](OrderedJson& j) { j["panRespVO"].erase("logoUrl"); }},
        {"drive type id a text", [](OrderedJson& j) { j["panRespVO"]["id"] = "3"; }},
    };
    for (const Case& c : cases) {
        OrderedJson json = userPanJson();
        c.change(json);
        EXPECT_FALSE(UserPanInfo::fromMap(json).ok()) << c.what;
    }
}

// Both the password's value and its key must be absent. The uuid must be present, so an empty text
// would not pass.
TEST(PanInfo, TextFormLeavesThePasswordOut) {
    const QString text = UserPanInfo::fromMap(userPanJson())->toString();
    EXPECT_FALSE(text.contains(QStringLiteral("gAAAAtoken"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("pwd"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("u-1"))) << text.toStdString();
}

}  // namespace
}  // namespace qm
