#pragma once

#include "core/account/user_config.h"
#include "core/foundation/future.h"
#include "core/foundation/logger.h"
#include "core/foundation/notifier.h"

#include <QString>

#include <functional>
#include <optional>

namespace qm {

class AccountApi;

// The user's cloud settings as the backend keeps them: defaults at start, the backend's copy
// after each fetch. Kept in memory only, and kept across a sign-out.
class UserConfigProvider : public Notifier<UserConfig> {
public:
    UserConfigProvider(AccountApi& api, std::function<void(const QString&)> showToast, QObject* parent = nullptr);

    // Completes when the answer is in; a failure keeps the state and is only logged.
    Future<Status> fetchUserConfig();
    // True when the backend took the change; otherwise the user is told and the state stays.
    Future<bool> setAutoDownload(bool value);
    // The caller has stored the choice at the backend already.
    void setAccessConfig(std::optional<qint64> id);

private:
    AccountApi& api_;
    std::function<void(const QString&)> showToast_;
    Logger log_{QStringLiteral("userConfigProvider")};
};

}  // namespace qm
