/*
 * Gathers what the account, profile, sign-in and legal screens need from the container into
 * service bundles, and opens those screens. Most paths go through services(), which fails when the
 * container has no account; screens() wraps it in callbacks that ask again at each call. The legal
 * pages use a smaller bundle that needs no account. Callbacks hold references to the container,
 * the window or this object, so all three must outlive the bundles handed out.
 */
#include "app/account_setup.h"

#include "app/deployment_pages.h"
#include "app/file_helper_setup.h"

#include "core/account/account_notifier.h"
#include "core/backend/backend_deployment.h"
#include "core/clipboard/clipboard_notifier.h"
#include "core/foundation/deployment_settings.h"
#include "core/foundation/logger.h"
#include "ui/account/account_alerts.h"
#include "ui/account/account_navigation.h"
#include "ui/account/avatar_image_cache.h"
#include "ui/account/legal_pages.h"
#include "ui/account/user_head_image.h"
#include "ui/views/toast.h"

namespace qm {
namespace {

const Logger accountSetupLog(QStringLiteral("AccountSetup"));

// Avatars come from the backend's file host: trusted like the backend, but without its token.
std::shared_ptr<const HttpClient> avatarClient() {
    // The time bounds are nested: 10 seconds to connect, 10 seconds idle and 60 seconds in total,
    // so a slow but steady download is still cut off after a minute. The answer cap is 16 * 1024 *
    // 1024 = 16,777,216.
    HttpClientConfig config{.name = QStringLiteral("avatars"),
                            .bounds = {.connect = std::chrono::seconds(10),
                                       .idle = std::chrono::seconds(10),
                                       .total = std::chrono::seconds(60),
                                       .answer = AnswerCap(16 * 1024 * 1024)}};
    // An unreadable deployment is not an error here: the client is still built, with trustedCaPem
    // left at its default.
    if (const Result<BackendDeployment> deployment = BackendDeployment::read(); deployment) {
        config.tls.trustedCaPem = deployment.value().trustedCaPem;
    }
    return std::make_shared<const HttpClient>(config, CurlEngine::create(QStringLiteral("avatars")));
}

}  // namespace

AccountSetup::AccountSetup(AppContainer& container, QWidget& window, std::function<ShellNavigator*()> navigator)
    : container_(container), window_(window), navigator_(std::move(navigator)) {}

// Defined here because the header only forward-declares AvatarImageCache, and the unique_ptr needs
// the complete type to delete it.
AccountSetup::~AccountSetup() = default;

AvatarImageCache& AccountSetup::avatars() {
    // Built on the first picture and then shared by the later ones; the reference lasts as long as
    // this object.
    if (!avatars_) avatars_ = std::make_unique<AvatarImageCache>(avatarClient());
    return *avatars_;
}

Result<AccountScreenServices> AccountSetup::services() {
    const Result<AccountNotifier*> account = container_.account();
    if (!account) return account.error();
    AccountScreenServices services;
    // The account needs both, so they are there.
    services.api = container_.kvoApi().value();
    services.accountApi = container_.accountApi().value();
    services.account = account.value();
    services.navigator = navigator_;
    // Copied like any copy: clipboard sync sends it on.
    services.copyText = [&container = container_](const QString& text) { container.clipboard().copy(text, true); };
    // Two layers to unwrap: the read may fail, or succeed with no value. Only a value that is
    // present sets the number; otherwise the field keeps its default.
    const Result<std::optional<QString>> group = readOptionalDeploymentValue(kSupportGroupNumber);
    if (group && *group) services.supportGroupNumber = **group;
    services.privacyPolicyUrl = deploymentPrivacyPolicy();
    services.makeAvatar = [this](int size, QWidget* parent) { return makeUserHeadImage(size, parent); };
    return services;
}

AccountScreens AccountSetup::screens() {
    AccountScreens screens;
    screens.showToast = [&window = window_](const QString& text) { showToast(&window, text); };
    screens.openLoginPage = [this] {
        // Asked when the callback runs, not when screens() does, so the callbacks can be installed
        // before the account is available.
        const Result<AccountScreenServices> account = services();
        if (account) return qm::openLoginPage(account.value());
        accountSetupLog.warning(QStringLiteral("the sign-in screen cannot open"), account.error().message);
        // The caller gets a finished future with a default Status; the failure itself goes only to
        // the log.
        return ready(Status());
    };
    screens.openFileHelperSettingsPage = [this] { return qm::openFileHelperSettingsPage(container_, navigator_); };
    screens.showLoginExpiredAlert = [&window = window_] { return loginExpiredAlert(&window); };
    screens.showKickOffAlert = [this] {
        // Without an account no alert is shown, and nothing is logged.
        if (const Result<AccountScreenServices> account = services(); account) (void)showDeviceKickOffAlert(&window_, account.value());
    };
    return screens;
}

QWidget* AccountSetup::makeUserHeadImage(int size, QWidget* parent) {
    const Result<AccountNotifier*> account = container_.account();
    if (!account) {
        auto* empty = new QWidget(parent);
        // Takes the same square as the real picture, so the layout around it does not shift.
        empty->setFixedSize(size, size);
        return empty;
    }
    return new UserHeadImage(*account.value(), avatars(), size, parent);
}

void AccountSetup::openUserPage() {
    const Result<AccountScreenServices> account = services();
    if (!account) return accountSetupLog.warning(QStringLiteral("the profile cannot open"), account.error().message);
    // A signed-out user is sent to sign in instead; the result of that is dropped, so the profile
    // does not open by itself afterwards.
    if (account.value().account->isLogined()) openUserInfoPage(account.value());
    else (void)openLoginPage(account.value());
}

void AccountSetup::openUserPrivacy() { qm::openUserPrivacy(legalPages()); }

void AccountSetup::openUserAgreementPage() { qm::openUserAgreementPage(legalPages()); }

// The legal pages need only the navigator and the privacy policy's address, not an account.
AccountScreenServices AccountSetup::legalPages() const {
    AccountScreenServices pages;
    pages.navigator = navigator_;
    pages.privacyPolicyUrl = deploymentPrivacyPolicy();
    return pages;
}

}  // namespace qm
