#include "device_core.h"

#include "app/messaging_setup.h"
#include "core/backend/backend_test_values.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/cloud/im_msg_receive_provider.h"
#include "core/db/app_database.h"
#include "core/foundation/deployment_settings.h"
#include "core/settings/persistence_service.h"
#include "support/file_secrets.h"
#include "support/test_authority.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// The folders a device's settings and data go to; read when its store opens.
void useHome(const QString& home) {
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
}

}  // namespace

ProgramDeployment::ProgramDeployment(const QString& url, const QString& relayUrl, const QString& folder) {
    const BackendDeployment deployment = testDeployment(url);
    const QString caFile = folder + QStringLiteral("/authority.pem");
    QFile ca(caFile);
    // A failure throws before the first set, so the environment is still untouched; this matters
    // because the destructor does not run for an object whose constructor throws.
    if (!ca.open(QIODevice::WriteOnly) || ca.write(sharedTestAuthority().authorityPem) < 0) {
        throw std::runtime_error("the authority file cannot be written");
    }
    set(kBackendUrl.environmentName, url.toUtf8());
    set(kBackendRequestKey.environmentName, deployment.requestKey.toUtf8());
    set(kBackendCryptMethod.environmentName, deployment.cryptMethod.toUtf8());
    set(kBackendSignCode.environmentName, deployment.signCode.toUtf8());
    set(kBackendSignConstant.environmentName, deployment.signConstant.toUtf8());
    set(kBackendTrustedCaFile.environmentName, caFile.toUtf8());
    set(kImRelayUrl.environmentName, relayUrl.toUtf8());
    set(kImAppId.environmentName, "1400000001");
    // Saved but not changed here: each DeviceCore sets these two later, and the destructor puts
    // them back.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) saved_.emplace_back(name, qgetenv(name));
}

ProgramDeployment::~ProgramDeployment() {
    for (const auto& [name, value] : saved_) {
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing, so the two cases are restored differently.
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
}

void ProgramDeployment::set(const char* name, const QByteArray& value) {
    // Stores the name as a bare pointer, so the text must outlive this object.
    saved_.emplace_back(name, qgetenv(name));
    qputenv(name, value);
}

DeviceCore::DeviceCore(const QString& home, const QString& did, const QString& model, bool messaging,
                       ConnectionKind connection)
    : did(did) {
    // Has to come before the settings open, or they would go to the folder of the device made
    // before.
    useHome(home);
    Result<std::unique_ptr<PersistenceService>> opened =
        PersistenceService::initialize(fileSecretsAt(home + QStringLiteral("/secrets.json")));
    if (!opened.ok()) throw std::runtime_error(opened.error().message.toStdString());
    StartupOverrides overrides;
    overrides.persistence = std::shared_ptr<PersistenceService>(std::move(opened).value());
    overrides.deviceRawInfo = DeviceInfoResult{did, DeviceType::desktop, model, QStringLiteral("Desk ") + did};
    // Captures the connection by value, because the container keeps this function after the
    // constructor's parameters are gone. For none the snapshot stays empty.
    overrides.networkInterfaces = [connection] {
        InterfaceSnapshot snapshot;
        if (connection == ConnectionKind::none) return snapshot;
        snapshot.addresses = QStringList{QStringLiteral("10.99.0.1")};
        snapshot.kinds = {connection};
        return snapshot;
    };
    overrides.multicastSockets = [](const QHostAddress&, std::optional<quint16>) { return SocketSet{}; };
    // Each device its own database, as on its own machine.
    QDir().mkpath(home + QStringLiteral("/db"));
    overrides.database = std::make_shared<AppDatabase>(AppDatabase::Options{.folder = home + QStringLiteral("/db")});
    container_ = std::make_unique<AppContainer>(std::move(overrides));
    AccountScreens screens;
    // The hooks hold this, so the device must stay at one address as long as its container lives.
    screens.showToast = [this](const QString& text) { shown << QStringLiteral("toast ") + text; };
    screens.showLoginExpiredAlert = [this] {
        shown << QStringLiteral("loginExpiredAlert");
        // Answers at once, as if the user had closed the alert.
        return ready(Status());
    };
    screens.showKickOffAlert = [this] { shown << QStringLiteral("kickOffAlert"); };
    container_->installAccountScreens(std::move(screens));
    if (!container_->kvoApi().ok()) throw std::runtime_error(container_->kvoApi().error().message.toStdString());
    // Without messaging no channel is installed, so no notice arrives and a test has to pull by
    // itself.
    if (!messaging) return;
    MessageStoreHooks store;
    store.refreshCloudMsgList = [this](const QString& key, bool autoDownload) {
        // Notes the request and then really carries it out, so tests can check both the call and
        // its effect.
        pulls << key + (autoDownload ? QStringLiteral(" auto") : QStringLiteral(" notice"));
        return container_->cloudMessages().value()->pullConversation(key, autoDownload);
    };
    store.addDetectReply = [this](const CloudMsgData& reply) {
        replies.push_back(reply);
        container_->imMsgReceive().value()->addMsg(reply);
    };
    container_->installImService(makeMessagingChannel(*container_, std::move(store)));
    container_->im().initIM();
}

// The container is the last member and so is destroyed first, while the lists its hooks write to
// still exist.
DeviceCore::~DeviceCore() = default;

void UserDevicesTest::SetUp() {
    StandinTest::SetUp();
    ASSERT_TRUE(homes_.isValid());
    deployment_ = std::make_unique<ProgramDeployment>(standin_->url(), standin_->relayUrl(), homes_.path());
    signUp(kMobile, kPassword);
}

// Makes the device without signing it in; calling it again with the same id after the first is
// gone acts as a restart.
std::unique_ptr<DeviceCore> UserDevicesTest::core(const QString& did, const QString& model, bool messaging) {
    return std::make_unique<DeviceCore>(homes_.path() + QLatin1Char('/') + did, did, model, messaging);
}

Resp UserDevicesTest::signIn(DeviceCore& device, const QString& mobile) {
    return await(device.accountApi().login(mobile, kPassword));
}

}  // namespace qm::test
