/*
 * Gives settings tests a real PersistenceService over files in a temporary home, with helpers that
 * read and write those files directly, past the service. Log messages are collected from SetUp to
 * TearDown so that tests can search them.
 */
#pragma once

#include "core/foundation/app_paths.h"
#include "core/foundation/logger.h"
#include "support/file_secrets.h"
#include "core/settings/persistence_service.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace qm::test {

// A temporary home with the real preference file and an owner-only secrets file in it.
class SettingsTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        Logger::setRootListener([this](const LogRecord& record) { logLines_.push_back(record.message); });
    }

    void TearDown() override {
        // The listener holds this fixture's address, so it has to be removed before the object is
        // destroyed, or a later message would be written into a dead vector.
        Logger::setRootListener({});
        TempHome::TearDown();
    }

    static QString preferencesPath() { return appSupportDir() + QStringLiteral("/preferences.json"); }
    static QString secretsPath() { return appSupportDir() + QStringLiteral("/secrets.json"); }

    static PersistenceSetup fileSecrets() { return test::fileSecretsAt(secretsPath()); }

    // A failure is recorded and null is returned, so callers check the pointer before using it.
    static std::unique_ptr<PersistenceService> open(const PersistenceSetup& setup = fileSecrets()) {
        Result<std::unique_ptr<PersistenceService>> service = PersistenceService::initialize(setup);
        EXPECT_TRUE(service.ok()) << (service.ok() ? "" : service.error().message.toStdString());
        return service.ok() ? std::move(service).value() : nullptr;
    }

    static QByteArray readFile(const QString& path) {
        QFile file(path);
        // A missing file reads as empty bytes, the same as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static nlohmann::json readJson(const QString& path) {
        const QByteArray bytes = readFile(path);
        // The last argument turns parse exceptions off: broken or empty text gives a discarded
        // value, for which contains() is false.
        return nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Makes every later write of the preference file fail: a folder now stands in its place.
    static void breakPreferenceFile() {
        // The file has to go first, because a folder cannot be created while a file has its name.
        QFile::remove(preferencesPath());
        ASSERT_TRUE(QDir().mkpath(preferencesPath()));
    }

    bool logged(const QString& part) const {
        for (const QString& line : logLines_) {
            if (line.contains(part)) return true;
        }
        return false;
    }

private:
    std::vector<QString> logLines_;
};

}  // namespace qm::test
