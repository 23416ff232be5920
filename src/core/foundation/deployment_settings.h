#pragma once

#include "core/foundation/result.h"

#include <QString>

namespace qm {

// A secret value of the deployment that every installation shares. It is never written in the
// source: the environment variable `environmentName` gives it, else the key `fileKey` of the
// deployment file (see deploymentFilePath).
struct DeploymentSetting {
    const char* environmentName;
    const char* fileKey;
    const char* description;  // for error messages
};

// The 32-character key of the backend client's request encryption; must equal the backend's.
inline constexpr DeploymentSetting kBackendRequestKey{"QUILLMOSS_BACKEND_REQUEST_KEY", "backendRequestKey",
                                                      "The backend request key"};
// The 32-character source of the key that protects stored cloud-drive passwords.
inline constexpr DeploymentSetting kDrivePasswordKeySource{"QUILLMOSS_DRIVE_PASSWORD_KEY", "drivePasswordKey",
                                                           "The drive-password key"};

// The deployment file: "Quillmoss/deployment.json" in the user's configuration folder
// ($XDG_CONFIG_HOME, by default ~/.config) or else in a system one ($XDG_CONFIG_DIRS, by default
// /etc/xdg); the first that exists. Empty when there is none.
QString deploymentFilePath();

// The setting's value, checked to be 32 ASCII characters. The error says which setting is
// missing or malformed and where it is looked for; it never holds the value.
Result<QString> readDeploymentKey(const DeploymentSetting& setting);

// Checks that `value` is exactly 32 ASCII characters; `description` starts the error message.
Status checkDeploymentKey(const QString& description, const QString& value);

}  // namespace qm
