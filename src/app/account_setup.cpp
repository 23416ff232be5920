#include "app/account_setup.h"

#include "core/account/account_notifier.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/foundation/deployment_settings.h"
#include "core/foundation/logger.h"
#include "ui/account/account_navigation.h"
#include "ui/views/toast.h"

namespace qm {
namespace {

const Logger log(QStringLiteral("AccountSetup"));

}  // namespace

AccountSetup::AccountSetup(AppContainer& container, QWidget& window, std::function<ShellNavigator*()> navigator)
    : container_(container), window_(window), navigator_(std::move(navigator)) {}

Result<AccountScreenServices> AccountSetup::services() {
    const Result<AccountNotifier*> account = container_.account();
    if (!account) return account.error();
    AccountScreenServices services;
    services.api = container_.kvoApi().value();  // the account needs it, so it is there
    services.account = account.value();
    services.navigator = navigator_;
    // Copied like any copy: clipboard sync sends it on.
    services.copyText = [&container = container_](const QString& text) { container.clipboard().copy(text, true); };
    const Result<std::optional<QString>> group = readOptionalDeploymentValue(kSupportGroupNumber);
    if (group && *group) services.supportGroupNumber = **group;
    services.privacyPolicyUrl = QUrl(QString::fromLatin1(kPrivacyPolicyUrl));
    return services;
}

AccountScreens AccountSetup::screens() {
    AccountScreens screens;
    screens.showToast = [&window = window_](const QString& text) { showToast(&window, text); };
    screens.openLoginPage = [this] {
        const Result<AccountScreenServices> account = services();
        if (account) return qm::openLoginPage(account.value());
        log.warning(QStringLiteral("the sign-in screen cannot open"), account.error().message);
        return ready(Status());
    };
    return screens;
}

}  // namespace qm
