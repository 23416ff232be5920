#pragma once

#include "app/app_container.h"
#include "core/account/account_notifier.h"
#include "core/account/account_store.h"
#include "core/backend/kvo_api.h"
#include "core/cloud/cloud_device_provider.h"
#include "core/cloud/im_provider.h"
#include "core/account/user_config_provider.h"
#include "standin_fixture.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

namespace qm::test {

// One device of the program as far as the account and cloud layers go: its own settings folder
// and a real container whose backend is the stand-in (see pointProgramAt). Recreating it over the
// same folder is a restart.
class DeviceCore {
public:
    // With `messaging` the device joins the stand-in's relay as the program does. `connection`
    // is the kind of network it sees itself on (with a made-up address, and no datagram sent).
    DeviceCore(const QString& home, const QString& did, const QString& model = QStringLiteral("Linux"),
               bool messaging = false, ConnectionKind connection = ConnectionKind::none);
    ~DeviceCore();

    AppContainer& container() { return *container_; }
    KvoApi& api() { return *container_->kvoApi().value(); }
    AccountApi& accountApi() { return *container_->accountApi().value(); }
    AccountNotifier& account() { return *container_->account().value(); }
    CloudDeviceProvider& devices() { return *container_->cloudDevices().value(); }
    ImProviderNotifier& im() { return *container_->imProvider().value(); }
    UserConfigProvider& config() { return *container_->userConfig().value(); }
    PersistenceService& store() { return *container_->persistence().value(); }
    // The signed-in account and token as stored.
    AccountStore accountStore() { return AccountStore(store()); }
    Device self() { return container_->deviceFullInfo().value()->state(); }

    const QString did;
    // "toast TEXT", "loginExpiredAlert", "kickOffAlert", in order.
    QStringList shown;
    // What the channel handed to the cloud message store (which then acts on it): pulls ("KEY
    // auto" or "KEY notice") and address replies.
    QStringList pulls;
    std::vector<CloudMsgData> replies;

private:
    std::unique_ptr<AppContainer> container_;
};

// Sets the deployment values the program reads so that its backend client goes to `url` and its
// messaging channel to `relayUrl`, trusting the tests' certificate authority (kept in `folder`);
// the environment is as before once it is gone.
class ProgramDeployment {
public:
    ProgramDeployment(const QString& url, const QString& relayUrl, const QString& folder);
    ~ProgramDeployment();
    ProgramDeployment(const ProgramDeployment&) = delete;
    ProgramDeployment& operator=(const ProgramDeployment&) = delete;

private:
    void set(const char* name, const QByteArray& value);
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

// A user signed up at the stand-in, and the program's devices it signs in with.
class UserDevicesTest : public StandinTest {
protected:
    static inline const QString kMobile = QStringLiteral("13800000001");
    static inline const QString kPassword = QStringLiteral("secret-1");

    void SetUp() override;

    std::unique_ptr<DeviceCore> core(const QString& did, const QString& model = QStringLiteral("Linux"),
                                     bool messaging = false);
    Resp signIn(DeviceCore& device, const QString& mobile = kMobile);
    static QStringList ids(DeviceCore& device) { return device.devices().deviceIds(); }

    QTemporaryDir homes_;
    std::unique_ptr<ProgramDeployment> deployment_;
};

}  // namespace qm::test
