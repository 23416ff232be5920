/*
 * Pins down the JSON text of the account, token, user config and update records, and the errors
 * their readers give. Two small templates reduce each check to comparing texts: one writes a
 * record, the other reads a text and returns either the record written again or the error message.
 * The first test compares both directions with the exact expected text, and the second feeds the
 * readers texts that break a rule. A changed key, key order or default therefore shows up as a
 * text that differs.
 */
#include "core/account/account.h"
#include "core/account/app_update_data.h"
#include "core/account/token.h"
#include "core/account/user_config.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

template <typename Record>
QByteArray written(const Record& record) {
    // The keys stay in the order in which toJson adds them, so the bytes can be compared as they
    // are.
    return jsonBytes(record.toJson());
}

// The text a reader makes of `text`: the record written again, or the reader's error.
template <typename Record>
QString readBack(const char* text) {
    // The text has to be well-formed JSON, because it is the record's reader that is tested here
    // and not the parser.
    const Result<Record> read = Record::fromJson(OrderedJson::parse(text));
    // Both outcomes are texts, so one table column serves for either. When a reader refuses a text
    // it should take, the failed comparison shows its message.
    return read ? QString::fromUtf8(written(*read)) : read.error().message;
}

// Every address is different, so two download fields swapped in writing or reading would not go
// unnoticed.
const AppUpdateData kUpdate{7,
                            QStringLiteral("1.2.0"),
                            120,
                            QStringLiteral("Fixes"),
                            QStringLiteral("https://d/a.apk"),
                            QStringLiteral("https://d/w.exe"),
                            QStringLiteral("https://d/v8a.apk"),
                            QStringLiteral("https://d/v7a.apk"),
                            QStringLiteral("https://d/l.deb"),
                            QStringLiteral("https://d/m.dmg")};

// The account and token texts are kept by the settings and the update offer travels from the
// backend: each record writes exactly this and reads it back to the same record.
TEST(AccountRecords, WriteTheTextsOlderVersionsKeptAndReadThemBack) {
    // Each row is computed while the table is built; text is what both columns must equal. The
    // token's expiry, 1700000000000, does not fit in 32 bits, so it also guards the width of that
    // field. A user config may leave keys out or hold null for them: both give the defaults, which
    // are no automatic download, 209715200 bytes (200 MiB) and 1048576 bytes (1 MiB). When
    // written, all four keys are present and an unset storage is null.
    const struct {
        const char* name;
        QByteArray written;
        QString readBack;
        const char* text;
    } cases[] = {
        {"account",
         written(Account{QStringLiteral("Ann"), QStringLiteral(""), QStringLiteral("138"), -3}),
         readBack<Account>(R"({"nickname":"Ann","avatar":"","mobile":"138","point":-3})"),
         R"({"nickname":"Ann","avatar":"","mobile":"138","point":-3})"},
        {"token",
         written(Token{42, QStringLiteral("a"), QStringLiteral("r"), 1700000000000}),
         readBack<Token>(R"({"userId":42,"accessToken":"a","refreshToken":"r","expiresTime":1700000000000})"),
         R"({"userId":42,"accessToken":"a","refreshToken":"r","expiresTime":1700000000000})"},
        {"user config",
         written(UserConfig{3, true, 10, 20}),
         readBack<UserConfig>(
             R"({"storageAccessConfigId":3,"enableAutoDownload":true,"maxWifiAutoDownloadSize":10,"maxOtherNetAutoDownloadSize":20})"),
         R"({"storageAccessConfigId":3,"enableAutoDownload":true,"maxWifiAutoDownloadSize":10,"maxOtherNetAutoDownloadSize":20})"},
        {"user config without a storage",
         written(UserConfig{}),
         readBack<UserConfig>(R"({"storageAccessConfigId":null})"),
         R"({"storageAccessConfigId":null,"enableAutoDownload":false,"maxWifiAutoDownloadSize":209715200,"maxOtherNetAutoDownloadSize":1048576})"},
        {"user config with every value null",
         written(UserConfig{}),
         readBack<UserConfig>(
             R"({"storageAccessConfigId":null,"enableAutoDownload":null,"maxWifiAutoDownloadSize":null,"maxOtherNetAutoDownloadSize":null})"),
         R"({"storageAccessConfigId":null,"enableAutoDownload":false,"maxWifiAutoDownloadSize":209715200,"maxOtherNetAutoDownloadSize":1048576})"},
        {"update offer",
         written(kUpdate),
         readBack<AppUpdateData>(
             R"({"id":7,"versionName":"1.2.0","versionCode":120,"description":"Fixes","dlUrlAndroid":"https://d/a.apk",)"
             R"("dlUrlWindows":"https://d/w.exe","dlUrlAndroidV8a":"https://d/v8a.apk","dlUrlAndroidV7a":"https://d/v7a.apk",)"
             R"("dlUrlLinux":"https://d/l.deb","dlUrlMacos":"https://d/m.dmg"})"),
         R"({"id":7,"versionName":"1.2.0","versionCode":120,"description":"Fixes","dlUrlAndroid":"https://d/a.apk",)"
         R"("dlUrlWindows":"https://d/w.exe","dlUrlAndroidV8a":"https://d/v8a.apk","dlUrlAndroidV7a":"https://d/v7a.apk",)"
         R"("dlUrlLinux":"https://d/l.deb","dlUrlMacos":"https://d/m.dmg"})"},
    };
    for (const auto& c : cases) {
        // Writing is checked apart from reading, so a fault made alike in both directions cannot
        // cancel itself out.
        EXPECT_EQ(c.written, QByteArray(c.text)) << c.name;
        EXPECT_EQ(c.readBack, QString::fromUtf8(c.text)) << c.name;
    }
}

// A text that breaks a rule is refused with a message naming the record and the first key at
// fault, in key order.
TEST(AccountRecords, RefuseBrokenTextsNamingTheFirstKeyAtFault) {
    // Several texts break more than one rule to show which is reported. With nickname null and
    // avatar 1, nickname is named, as null counts as missing for a required key. In the last row
    // versionCode is a text, description is absent and dlUrlMacos is a number, and versionCode is
    // named because it comes first. Numbers are not converted: neither "42" nor 1.5 passes for an
    // integer. In a user config an absent key is no fault, so only wrong types are refused there.
    const struct {
        QString read;
        const char* error;
    } cases[] = {
        {readBack<Account>(R"({"nickname":"Ann","avatar":"","mobile":"138"})"), R"(Account: "point" is missing)"},
        {readBack<Account>(R"({"nickname":null,"avatar":1,"mobile":"138","point":1})"),
         R"(Account: "nickname" is missing)"},
        {readBack<Account>(R"({"nickname":"Ann","avatar":1,"mobile":"138","point":1.5})"),
         R"(Account: "avatar" must be a text)"},
        {readBack<Account>(R"([])"), "Account: not a JSON object"},
        {readBack<Token>(R"({"userId":"42","accessToken":"a","refreshToken":"r","expiresTime":1})"),
         R"(Token: "userId" must be an integer)"},
        {readBack<Token>(R"({"userId":42,"accessToken":"a","refreshToken":"r"})"), R"(Token: "expiresTime" is missing)"},
        {readBack<UserConfig>(R"({"storageAccessConfigId":"3"})"),
         R"(UserConfig: "storageAccessConfigId" must be an integer or null)"},
        {readBack<UserConfig>(R"({"enableAutoDownload":1})"), R"(UserConfig: "enableAutoDownload" must be a boolean or null)"},
        {readBack<UserConfig>(R"({"maxOtherNetAutoDownloadSize":1.5})"),
         R"(UserConfig: "maxOtherNetAutoDownloadSize" must be an integer or null)"},
        {readBack<UserConfig>(R"("config")"), "UserConfig: not a JSON object"},
        {readBack<AppUpdateData>(R"({"id":7,"versionName":"1.2.0","versionCode":120})"),
         R"(AppUpdateData: "description" is missing)"},
        {readBack<AppUpdateData>(R"({"id":7,"versionName":"1.2.0","versionCode":"120","dlUrlMacos":1})"),
         R"(AppUpdateData: "versionCode" must be an integer)"},
    };
    // If a reader wrongly accepts a text, read holds the record's JSON in place of a message, and
    // the comparison fails showing what was made of it.
    for (const auto& c : cases) EXPECT_EQ(c.read, QString::fromUtf8(c.error));
}

}  // namespace
}  // namespace qm
