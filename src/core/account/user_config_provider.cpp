/*
 * Holds the user's settings as observable state that follows the backend. A good fetch replaces
 * the whole state, and a toggle changes one member once the backend has accepted it.
 * setAccessConfig sends nothing and changes the state at once.
 */
#include "core/account/user_config_provider.h"

#include "core/account/account_api.h"
#include "core/i18n/translations.h"

namespace qm {

UserConfigProvider::UserConfigProvider(AccountApi& api, std::function<void(const QString&)> showToast, QObject* parent)
    : Notifier<UserConfig>(UserConfig{}, parent), api_(api), showToast_(std::move(showToast)) {}

Future<Status> UserConfigProvider::fetchUserConfig() {
    auto [future, promise] = Future<Status>::make();
    api_.getUserConfig().then(this, [this, promise](const RespOf<UserConfig>& answer) {
        if (answer.value) {
            setState(*answer.value);
            log_.info(QStringLiteral("user config fetch success: ") + answer.value->toString());
        } else {
            log_.info(QStringLiteral("user config fetch failure: ") + answer.resp.toString());
        }
        // Both branches end in the same Status, so the caller learns that the answer is in, not
        // whether the state is fresh.
        promise.set(Status());
    });
    return future;
}

Future<bool> UserConfigProvider::setAutoDownload(bool value) {
    auto [future, promise] = Future<bool>::make();
    api_.setUserConfig(value).then(this, [this, promise, value](const Resp& resp) {
        if (!resp.isSuccess()) {
            if (showToast_) showToast_(t().accountNotices.autoDownloadFailed(resp.msg));
            return promise.set(false);
        }
        // The edit starts from the state at the time of the answer, not of the request, so a fetch
        // that finished in between keeps its other values.
        update([value](UserConfig config) {
            config.enableAutoDownload = value;
            return config;
        });
        promise.set(true);
    });
    return future;
}

void UserConfigProvider::setAccessConfig(std::optional<qint64> id) {
    update([id](UserConfig config) {
        config.storageAccessConfigId = id;
        return config;
    });
}

}  // namespace qm
