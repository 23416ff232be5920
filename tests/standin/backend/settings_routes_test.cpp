#include "standin_fixture.h"

#include <QFile>

namespace qm::test {
namespace {

using SettingsRoutes = StandinTest;

TEST_F(SettingsRoutes, DrivesKeepTheirPasswordsAndTypes) {
    signUp(QStringLiteral("13800000030"));
    const RespOf<std::vector<PanInfo>> types = await(panApi().getPanList());
    ASSERT_TRUE(types.value.has_value()) << types.resp.msg.toStdString();
    ASSERT_FALSE(types.value->empty());
    const qint64 typeId = types.value->front().id;

    const RespOf<UserPanInfo> created = await(panApi().createUserPan(QStringLiteral("Home"), QStringLiteral("enc-pw"), typeId,
                                                                  QStringLiteral("https://dav.example/"), QStringLiteral("ann")));
    ASSERT_TRUE(created.value.has_value()) << created.resp.msg.toStdString();
    EXPECT_FALSE(created.value->uuid.isEmpty());
    EXPECT_EQ(created.value->pan.id, typeId);

    const RespOf<UserPanInfo> updated = await(panApi().updateUserPan(created.value->id, typeId, QStringLiteral("Office"), std::nullopt,
                                                                  QStringLiteral("https://dav.example/"), QStringLiteral("ann")));
    ASSERT_TRUE(updated.value.has_value()) << updated.resp.msg.toStdString();
    EXPECT_EQ(updated.value->customName, QStringLiteral("Office"));
    EXPECT_EQ(updated.value->uuid, created.value->uuid);

    ASSERT_TRUE(await(panApi().createUserPan(QStringLiteral("Synced"), QStringLiteral("enc-2"), typeId, QString(), QStringLiteral("bob")))
                    .resp.isSuccess());
    const RespOf<std::vector<UserPanInfo>> drives = await(panApi().getUserPanList());
    ASSERT_EQ(drives.value->size(), 2u);
    EXPECT_EQ(drivePasswords_.size(), 1u);
    EXPECT_EQ(drivePasswords_[drives.value->at(1).uuid], QStringLiteral("enc-2"));

    EXPECT_EQ(await(panApi().createUserPan(QStringLiteral("x"), std::nullopt, 999, QString(), QString())).resp.code, 404);
    ASSERT_TRUE(await(panApi().deleteUserPan(created.value->id)).isSuccess());
    EXPECT_EQ(await(panApi().deleteUserPan(created.value->id)).code, 404);
}

TEST_F(SettingsRoutes, UserConfigurationChangesOnlyWhatIsGiven) {
    signUp(QStringLiteral("13800000031"));
    const RespOf<UserConfig> initial = await(accountApi_->getUserConfig());
    ASSERT_TRUE(initial.value.has_value()) << initial.resp.msg.toStdString();
    EXPECT_EQ(initial.value->maxWifiAutoDownloadSize, UserConfig::kDefaultMaxWifiAutoDownloadSize);
    ASSERT_TRUE(await(accountApi_->setUserConfig(!initial.value->enableAutoDownload)).isSuccess());
    const RespOf<UserConfig> changed = await(accountApi_->getUserConfig());
    EXPECT_EQ(changed.value->enableAutoDownload, !initial.value->enableAutoDownload);
    EXPECT_EQ(changed.value->maxOtherNetAutoDownloadSize, initial.value->maxOtherNetAutoDownloadSize);
    // Another user's configuration cannot be chosen.
    EXPECT_EQ(await(cloudApi().setUserStorageAccessConfig(12345)).code, 404);
    const RespOf<std::optional<StorageAccessConfig>> none = await(cloudApi().getUserStorageAccessConfig());
    EXPECT_EQ(none.resp.code, 0) << "none chosen is an answer, not a failure";
    ASSERT_TRUE(none.value.has_value());
    EXPECT_FALSE(none.value->has_value());
}

TEST_F(SettingsRoutes, UpdateDataOffersOnlyANewerBuild) {
    EXPECT_FALSE(await(accountApi_->getAppUpdateData(1)).value().has_value());
    QFile offer(data_.filePath(QStringLiteral("app-update.json")));
    ASSERT_TRUE(offer.open(QIODevice::WriteOnly));
    offer.write(R"({"id":1,"versionName":"1.2","versionCode":12,"description":"d","dlUrlAndroid":"","dlUrlWindows":"",
                    "dlUrlAndroidV8a":"","dlUrlAndroidV7a":"","dlUrlLinux":"https://example/q.deb","dlUrlMacos":""})");
    offer.close();
    const Result<std::optional<AppUpdateData>> newer = await(accountApi_->getAppUpdateData(11));
    ASSERT_TRUE(newer.ok() && newer.value().has_value());
    EXPECT_EQ(newer.value()->dlUrlLinux, QStringLiteral("https://example/q.deb"));
    EXPECT_FALSE(await(accountApi_->getAppUpdateData(12)).value().has_value());
}

}  // namespace
}  // namespace qm::test
