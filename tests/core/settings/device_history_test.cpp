#include "core/settings/persistence_keys.h"
#include "settings_fixture.h"
#include "support/event_loop.h"

namespace qm {
namespace {

using test::SettingsTest;

Device device(std::optional<QString> did, const QString& fingerprint, const QString& alias) {
    Device d;
    d.did = std::move(did);
    d.ip = QStringLiteral("192.168.1.20");
    d.version = QStringLiteral("2.0");
    d.port = 53317;
    d.fingerprint = fingerprint;
    d.alias = alias;
    return d;
}

std::vector<QString> aliases(const std::vector<Device>& devices) {
    std::vector<QString> result;
    for (const Device& d : devices) result.push_back(d.alias);
    return result;
}

class DeviceHistoryTest : public SettingsTest {};

TEST_F(DeviceHistoryTest, SetDeviceReplacesTheSameDeviceAndMovesItLast) {
    const std::vector<Device> stored = {device(QStringLiteral("d1"), QStringLiteral("F1"), QStringLiteral("A")),
                                        device(std::nullopt, QStringLiteral("F2"), QStringLiteral("B")),
                                        device(QStringLiteral("d3"), QStringLiteral("F3"), QStringLiteral("C"))};
    struct Case {
        const char* name;
        Device added;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"a new device is appended", device(QStringLiteral("d9"), QStringLiteral("F9"), QStringLiteral("N")),
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("N")}},
        {"same did, new fingerprint", device(QStringLiteral("d1"), QStringLiteral("F7"), QStringLiteral("A2")),
         {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A2")}},
        {"no did, same fingerprint", device(std::nullopt, QStringLiteral("F1"), QStringLiteral("A3")),
         {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A3")}},
        {"stored without did, same fingerprint", device(QStringLiteral("d2"), QStringLiteral("F2"), QStringLiteral("B2")),
         {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B2")}},
    };
    for (const Case& c : cases) {
        QFile::remove(preferencesPath());
        const auto service = open();
        ASSERT_TRUE(service);
        for (const Device& d : stored) ASSERT_TRUE(service->setDevice(d).ok());
        ASSERT_TRUE(service->setDevice(c.added).ok()) << c.name;
        EXPECT_EQ(aliases(service->getDevices()), c.expected) << c.name;
    }
}

// The file is gone after each step; it comes back only when the stored list changed.
TEST_F(DeviceHistoryTest, UnchangedListIsNotWrittenAgain) {
    const Device a = device(QStringLiteral("d1"), QStringLiteral("F1"), QStringLiteral("A"));
    const Device b = device(QStringLiteral("d2"), QStringLiteral("F2"), QStringLiteral("B"));
    Device renamed = b;
    renamed.alias = QStringLiteral("B2");
    const struct {
        const char* name;
        Device added;
        bool written;
    } steps[] = {
        {"new device", a, true},         {"same device again", a, false}, {"second device", b, true},
        {"last device again", b, false}, {"first moves last", a, true},   {"changed field", renamed, true},
    };
    const auto service = open();
    ASSERT_TRUE(service);
    for (const auto& step : steps) {
        QFile::remove(preferencesPath());
        ASSERT_TRUE(service->setDevice(step.added).ok()) << step.name;
        ASSERT_TRUE(service->flush().ok()) << step.name;
        EXPECT_EQ(QFile::exists(preferencesPath()), step.written) << step.name;
    }
    EXPECT_EQ(aliases(service->getDevices()), (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B2")}));
}

TEST_F(DeviceHistoryTest, RemoveDeviceTakesTheFirstMatchOnly) {
    const auto service = open();
    ASSERT_TRUE(service);
    for (const Device& d : {device(QStringLiteral("d1"), QStringLiteral("F1"), QStringLiteral("A")),
                            device(QStringLiteral("d2"), QStringLiteral("F2"), QStringLiteral("B"))}) {
        ASSERT_TRUE(service->setDevice(d).ok());
    }
    ASSERT_TRUE(service->removeDevice(device(QStringLiteral("x"), QStringLiteral("none"), QStringLiteral("?"))).ok());
    EXPECT_EQ(aliases(service->getDevices()), (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_TRUE(service->removeDevice(device(std::nullopt, QStringLiteral("F2"), QStringLiteral("?"))).ok());
    EXPECT_EQ(aliases(service->getDevices()), (std::vector<QString>{QStringLiteral("A")}));
    // Each element is stored as the device's JSON text.
    ASSERT_TRUE(service->flush().ok());
    const nlohmann::json list = readJson(preferencesPath()).at("pn_device_history");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(list[0].get<std::string>()).at("alias"), "A");
}

TEST_F(DeviceHistoryTest, StoredListSkipsWhatDoesNotDecode) {
    const nlohmann::json file = {
        {"pn_device_history", {"{}", device(QStringLiteral("d"), QStringLiteral("F"), QStringLiteral("A")).toJson().dump()}},
    };
    writeFile(preferencesPath(), QByteArray::fromStdString(file.dump()));
    const auto service = open();
    ASSERT_TRUE(service);
    EXPECT_EQ(aliases(service->getDevices()), (std::vector<QString>{QStringLiteral("A")}));
    EXPECT_TRUE(logged(QStringLiteral("pn_device_history could not be read")));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(DeviceHistoryTest, KeepsTheNewestDevicesAndWritesTheChangesOfASecondOnce) {
    const auto service = open();
    ASSERT_TRUE(service);
    const qsizetype total = PersistenceService::kMaxStoredDevices + 50;
    for (qsizetype i = 0; i < total; ++i) {
        const QString n = QString::number(i);
        ASSERT_TRUE(service->setDevice(device(QStringLiteral("d") + n, QStringLiteral("F") + n, n)).ok());
    }
    const std::vector<Device> kept = service->getDevices();
    ASSERT_EQ(qsizetype(kept.size()), PersistenceService::kMaxStoredDevices);
    EXPECT_EQ(kept.front().alias, QStringLiteral("50"));  // the oldest went first
    EXPECT_EQ(kept.back().alias, QString::number(total - 1));
    // Nothing of it is in the file yet; a moment later all of it is, in one write.
    EXPECT_FALSE(readJson(preferencesPath()).contains("pn_device_history"));
    ASSERT_TRUE(test::processEventsUntil([] { return readJson(preferencesPath()).contains("pn_device_history"); },
                                         30000));
    EXPECT_EQ(qsizetype(readJson(preferencesPath()).at("pn_device_history").size()), PersistenceService::kMaxStoredDevices);
}

TEST_F(DeviceHistoryTest, AnOverlongStoredHistoryIsReadFromItsNewestEnd) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 2311; ++i) {
        const QString n = QString::number(i);
        list.push_back(device(QStringLiteral("d") + n, QStringLiteral("F") + n, n).toJson().dump());
    }
    writeFile(preferencesPath(), QByteArray::fromStdString(nlohmann::json{{"pn_device_history", list}}.dump()));
    const auto service = open();
    ASSERT_TRUE(service);
    const std::vector<Device> kept = service->getDevices();
    ASSERT_EQ(qsizetype(kept.size()), PersistenceService::kMaxStoredDevices);
    EXPECT_EQ(kept.front().alias, QString::number(2311 - PersistenceService::kMaxStoredDevices));
    EXPECT_EQ(kept.back().alias, QStringLiteral("2310"));
}

TEST_F(DeviceHistoryTest, WhatIsNotWrittenYetIsWrittenWhenTheServiceCloses) {
    {
        const auto service = open();
        ASSERT_TRUE(service);
        ASSERT_TRUE(service->setDevice(device(QStringLiteral("d1"), QStringLiteral("F1"), QStringLiteral("A"))).ok());
    }
    const auto service = open();
    ASSERT_TRUE(service);
    EXPECT_EQ(aliases(service->getDevices()), (std::vector<QString>{QStringLiteral("A")}));
}

}  // namespace
}  // namespace qm
