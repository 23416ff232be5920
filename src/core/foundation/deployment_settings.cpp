/*
 * Looks up deployment settings, first in the environment and then in a JSON file, and returns file
 * problems as errors. Each reader builds on a looser one: readDeploymentKey adds the length check
 * to readDeploymentValue, which in turn makes an error of the absent or empty text that
 * readOptionalDeploymentValue lets through. Nothing is cached, so each lookup reads the
 * environment, and if needed the file, again.
 */
#include "core/foundation/deployment_settings.h"

#include <QFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace qm {
namespace {

constexpr qsizetype kKeyLength = 32;

QString whereToSet(const DeploymentSetting& setting) {
    return QStringLiteral("set the environment variable %1 or the key \"%2\" in Quillmoss/deployment.json of the "
                          "configuration folder")
        .arg(QString::fromLatin1(setting.environmentName), QString::fromLatin1(setting.fileKey));
}

Result<std::optional<QString>> readFromFile(const DeploymentSetting& setting) {
    const QString path = deploymentFilePath();
    if (path.isEmpty()) return std::optional<QString>{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("The deployment file %1 cannot be read: %2").arg(path, file.errorString())};
    }
    // With exceptions off, malformed text parses to a discarded value, which is no object, so the
    // check below catches a syntax error as well as a file holding, say, an array.
    const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object()) return Error{QStringLiteral("The deployment file %1 is not a JSON object").arg(path)};
    const auto it = json.find(setting.fileKey);
    if (it == json.end()) return std::optional<QString>{};
    if (!it->is_string()) {
        return Error{QStringLiteral("%1 in %2 is not a text").arg(QString::fromLatin1(setting.description), path)};
    }
    return std::optional<QString>{QString::fromStdString(it->get<std::string>())};
}

}  // namespace

QString deploymentFilePath() {
    return QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("Quillmoss/deployment.json"));
}

Status checkDeploymentKey(const QString& description, const QString& value) {
    const bool ascii = std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() < 0x80; });
    // size() counts UTF-16 units, which equal UTF-8 bytes only for ASCII text; the two tests
    // together make an accepted key exactly 32 bytes long.
    if (value.size() != kKeyLength || !ascii) {
        return Error{QStringLiteral("%1 must be exactly %2 ASCII characters (it has %3 characters%4)")
                         .arg(description)
                         .arg(kKeyLength)
                         .arg(value.size())
                         .arg(ascii ? QString() : QStringLiteral(", some of them not ASCII"))};
    }
    return {};
}

Result<std::optional<QString>> readOptionalDeploymentValue(const DeploymentSetting& setting) {
    // A variable that is set but empty still counts as set: the file is not consulted, and
    // readDeploymentValue then reports the setting as not configured.
    if (qEnvironmentVariableIsSet(setting.environmentName)) {
        return std::optional<QString>{qEnvironmentVariable(setting.environmentName)};
    }
    return readFromFile(setting);
}

Result<QString> readDeploymentValue(const DeploymentSetting& setting) {
    const auto value = readOptionalDeploymentValue(setting);
    if (!value.ok()) return value.error();
    if (!value.value() || value.value()->isEmpty()) {
        return Error{QStringLiteral("%1 is not configured: %2")
                         .arg(QString::fromLatin1(setting.description), whereToSet(setting))};
    }
    return *value.value();
}

Result<QString> readDeploymentKey(const DeploymentSetting& setting) {
    const QString description = QString::fromLatin1(setting.description);
    const auto read = readDeploymentValue(setting);
    if (!read.ok()) return read.error();
    const QString& value = read.value();
    // The error for a missing value already ends with the whereToSet hint, so it is added here
    // only for a malformed one.
    if (const Status valid = checkDeploymentKey(description, value); !valid) {
        return Error{valid.error().message + QStringLiteral("; ") + whereToSet(setting)};
    }
    return value;
}

}  // namespace qm
