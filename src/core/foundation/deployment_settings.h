#pragma once

#include "core/foundation/result.h"

#include <QString>

#include <optional>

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

// The backend's HTTPS origin, the base of every route.
inline constexpr DeploymentSetting kBackendUrl{"QUILLMOSS_BACKEND_URL", "backendUrl", "The backend address"};
// The label of the request encryption, sent with every request.
inline constexpr DeploymentSetting kBackendCryptMethod{"QUILLMOSS_BACKEND_CRYPT_METHOD", "backendCryptMethod",
                                                       "The backend encryption label"};
// The three-digit application code that opens every sign header.
inline constexpr DeploymentSetting kBackendSignCode{"QUILLMOSS_BACKEND_SIGN_CODE", "backendSignCode",
                                                    "The backend sign code"};
// The 14-character application constant whose MD5 closes every sign header.
inline constexpr DeploymentSetting kBackendSignConstant{"QUILLMOSS_BACKEND_SIGN_CONSTANT", "backendSignConstant",
                                                        "The backend sign constant"};
// The messaging relay's address (wss://host:port); its certificate is checked like the backend's.
inline constexpr DeploymentSetting kImRelayUrl{"QUILLMOSS_IM_URL", "imUrl", "The messaging relay address"};
// The messaging service's application id.
inline constexpr DeploymentSetting kImAppId{"QUILLMOSS_IM_APP_ID", "imAppId", "The messaging application id"};
// The number of the support group that users who receive no SMS code are sent to. Optional.
inline constexpr DeploymentSetting kSupportGroupNumber{"QUILLMOSS_SUPPORT_GROUP", "supportGroupNumber",
                                                       "The support group number"};
// A PEM file of the certificate authorities the backend client trusts instead of the system's
// (a private or test backend). Optional.
inline constexpr DeploymentSetting kBackendTrustedCaFile{"QUILLMOSS_BACKEND_CA_FILE", "backendCaFile",
                                                         "The backend certificate authority file"};

// The owner named in the about page's footer. Optional.
inline constexpr DeploymentSetting kOwnerName{"QUILLMOSS_OWNER_NAME", "ownerName", "The owner's name"};
// The product's web site (an origin) whose usage, clients, home and history pages the screens open.
// Optional: without it those entries are not shown.
inline constexpr DeploymentSetting kWebSite{"QUILLMOSS_WEB_SITE", "webSite", "The product web site"};
// The privacy policy web page the agreement's privacy link opens. Optional: without it the link does nothing.
inline constexpr DeploymentSetting kPrivacyPolicyUrl{"QUILLMOSS_PRIVACY_URL", "privacyPolicyUrl",
                                                     "The privacy policy address"};

// Every setting the program reads; the README's table lists the same.
inline constexpr const DeploymentSetting* kAllDeploymentSettings[] = {
    &kBackendUrl,         &kBackendRequestKey,      &kBackendCryptMethod, &kBackendSignCode,
    &kBackendSignConstant, &kBackendTrustedCaFile,  &kImRelayUrl,         &kImAppId,
    &kSupportGroupNumber, &kDrivePasswordKeySource, &kOwnerName,          &kWebSite,
    &kPrivacyPolicyUrl,
};

// The deployment file: "Quillmoss/deployment.json" in the user's configuration folder
// ($XDG_CONFIG_HOME, by default ~/.config) or else in a system one ($XDG_CONFIG_DIRS, by default
// /etc/xdg); the first that exists. Empty when there is none.
QString deploymentFilePath();

// The setting's value, checked to be 32 ASCII characters. The error says which setting is
// missing or malformed and where it is looked for; it never holds the value.
Result<QString> readDeploymentKey(const DeploymentSetting& setting);

// The setting's text as given; an error when it is missing or empty.
Result<QString> readDeploymentValue(const DeploymentSetting& setting);
// The setting's text, or nullopt when it is not set anywhere (an unreadable file is an error).
Result<std::optional<QString>> readOptionalDeploymentValue(const DeploymentSetting& setting);

// Checks that `value` is exactly 32 ASCII characters; `description` starts the error message.
Status checkDeploymentKey(const QString& description, const QString& value);

}  // namespace qm
