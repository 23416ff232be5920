/*
 * Builds the backend operations, the account, its sign-in calls and the user's configuration as
 * one group on first use, and wires them to the network, the screens and the cloud and drive
 * hooks. The accessors of that group all go through kvoApi(), which either returns the error of
 * the HTTP clients or leaves the whole group made. The parts need each other in a circle, so they
 * are joined by lambdas that capture this and look up the members when called, not when created.
 * These lambdas may therefore run only once makeAccount() has filled the members they use.
 */
#include "app/account_layer.h"

#include "app/hook_relay.h"
#include "app/network_layer.h"
#include "app/start_values.h"
#include "core/account/account_api.h"
#include "core/account/account_notifier.h"
#include "core/account/app_update_provider.h"
#include "core/account/user_config_provider.h"
#include "core/backend/kvo_api.h"
#include "core/net/dio_collection.h"
#include "core/settings/persistence_service.h"

namespace qm {

AccountLayer::AccountLayer(StartValues& start, NetworkLayer& network) : start_(start), network_(network) {
    // The bearer token is the account's: none until the first account check or sign-in.
    network_.setBearerToken([this] {
        // Reads account_ directly instead of calling account(), so asking for a token does not
        // itself build the account. While account_ is null the answer is nullopt.
        const std::optional<Token> token = account_ ? account_->getToken() : std::nullopt;
        return token ? std::optional<QString>(token->accessToken) : std::nullopt;
    });
}

// The callback captures this, so it is replaced by an empty one before the members are destroyed;
// the network layer would otherwise keep a call into a dead object.
AccountLayer::~AccountLayer() { network_.setBearerToken({}); }

// When the clients fail, nothing is stored, so the next call tries again. Once kvoApi_ is set,
// later calls skip the block and return the same pointer, which this layer owns.
Result<KvoApi*> AccountLayer::kvoApi() {
    if (!kvoApi_) {
        const Result<DioProvider*> clients = network_.dio();
        if (!clients) return clients.error();
        PersistenceService* store = start_.persistence().value();  // the clients need it, so it is there
        kvoApi_ = std::make_unique<KvoApi>(backendServices(*store));
        makeAccount(*kvoApi_, *store);
        // Runs only in the call that builds the group, so hooks set after that first use do not
        // get madeWithAccount.
        if (cloud_.madeWithAccount) cloud_.madeWithAccount(*kvoApi_, *account_);
    }
    return kvoApi_.get();
}

KvoApiServices AccountLayer::backendServices(PersistenceService& store) {
    KvoApiServices services;
    // The provider pointer is fetched once, but its collection is asked again at each call, so the
    // client is the one the collection holds at that moment.
    services.client = [provider = network_.dio().value()] { return provider->collection().backendClient; };
    // The account, made right after this, asks first: it holds the stored token by the time a
    // request waiting here goes.
    services.whenTokenKnown = [&store](QObject* receiver, std::function<void()> send) {
        store.whenSecretsLoaded(receiver, std::move(send));
    };
    // The account is made right after this and lives as long: the hooks reach it then.
    services.userId = [this] {
        const std::optional<Token> token = account_->getToken();
        return token ? std::optional<qint64>(token->userId) : std::nullopt;
    };
    services.logout = [this] { return account_->logout(); };
    services.saveUserInfo = [this](const std::optional<QString>& avatarUrl, const std::optional<QString>& nickName) {
        account_->saveUserInfo(avatarUrl, nickName);
    };
    services.openLoginPage = [this] { return openLoginPage(); };
    services.openFileHelperSettingsPage = [this] {
        return screens_.openFileHelperSettingsPage ? screens_.openFileHelperSettingsPage() : ready(Status());
    };
    services.showToast = [this](const QString& text) { showToast(text); };
    services.pureExistMsg = relay(cloud_.pureExistMsg, [] { return ready(false); });
    services.handleReceiveMsg = relay(cloud_.handleReceiveMsg, [] { return ready(Status()); });
    services.loadLocalMsgList = relay(cloud_.loadLocalMsgList, [] { return ready(Status()); });
    return services;
}

AccountApiServices AccountLayer::signInServices() {
    // The account and the user's configuration are made right after this and live as long.
    AccountApiServices services;
    services.saveToken = [this](const Token& token) { return account_->saveToken(token); };
    services.removeToken = [this] { return account_->removeToken(); };
    services.setLogined = [this](const Account& account) { return account_->setLogined(account); };
    services.fetchUserConfig = [this] { userConfig_->fetchUserConfig(); };
    services.fetchUserDevices = relay(cloud_.fetchUserDevices, [] { return ready(Status()); });
    return services;
}

void AccountLayer::makeAccount(KvoApi& api, PersistenceService& store) {
    AccountServices account;
    account.ownDid = [this] { return start_.ownDid(); };
    account.loginToIM = relay(cloud_.loginToIM, [] { return ready(Result<bool>(false)); });
    account.loginExitIM = relay(cloud_.loginExitIM, [] {});
    account.clearCloudDevices = relay(cloud_.clearCloudDevices, [] {});
    account.setDeviceKickOff = relay(cloud_.setDeviceKickOff, [] {});
    account.fetchPanList = relay(drive_.fetchPanList, [] {});
    account.clearPans = relay(drive_.clearPans, [] {});
    account.showToast = [this](const QString& text) { showToast(text); };
    account.showLoginExpiredAlert = [this] {
        return screens_.showLoginExpiredAlert ? screens_.showLoginExpiredAlert() : ready(Status());
    };
    // The order matters: the account takes a reference to accountApi_, so that is made first. Its
    // services reach account_ and userConfig_, which are still null here, and must not be called
    // before both are set.
    accountApi_ = std::make_unique<AccountApi>(api, signInServices());
    account_ = std::make_unique<AccountNotifier>(store, api, *accountApi_, std::move(account));
    // The stored token of a keyring still locked at start signs in once it arrives.
    if (!store.secretsLoaded()) store.whenSecretsLoaded(account_.get(), [user = account_.get()] { user->refreshState(); });
    userConfig_ = std::make_unique<UserConfigProvider>(*accountApi_, [this](const QString& text) { showToast(text); });
}

// The pointer from kvoApi() is dropped; the call is made for its error and because it fills
// accountApi_ on first use.
Result<AccountApi*> AccountLayer::accountApi() {
    if (const Result<KvoApi*> api = kvoApi(); !api) return api.error();
    return accountApi_.get();
}

Result<AccountNotifier*> AccountLayer::account() {
    if (const Result<KvoApi*> api = kvoApi(); !api) return api.error();
    return account_.get();
}

Result<UserConfigProvider*> AccountLayer::userConfig() {
    if (const Result<KvoApi*> api = kvoApi(); !api) return api.error();
    return userConfig_.get();
}

// Stands apart from the group: it needs no HTTP clients from here, so it cannot fail as the others
// do and returns a reference.
AppUpdateProvider& AccountLayer::appUpdate() {
    if (!appUpdate_) appUpdate_ = std::make_unique<AppUpdateProvider>();
    return *appUpdate_;
}

void AccountLayer::showToast(const QString& text) const {
    if (screens_.showToast) screens_.showToast(text);
}

void AccountLayer::showKickOffAlert() const {
    if (screens_.showKickOffAlert) screens_.showKickOffAlert();
}

// Also serves as the backend's openLoginPage hook. screens_ is read at each call, so screens
// installed after the backend was made are still used.
Future<Status> AccountLayer::openLoginPage() const {
    return screens_.openLoginPage ? screens_.openLoginPage() : ready(Status());
}

}  // namespace qm
