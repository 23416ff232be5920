/*
 * Gives each test a fresh settings store and app container, and builds the services object a
 * settings screen is made from. Settings, server and update state in it come from the container,
 * while the desktop hooks write into fixture members. A test builds a screen from services(),
 * clicks in it, then compares stored(), read anew from the store, with the screen and the recorded
 * calls. Hook answers such as pickAnswer and autoStartWorks are read when the hook runs, so they
 * can change after the screen is built. services() needs the container, so it works only after
 * SetUp().
 */
#pragma once

// The settings screens over a real container (settings store, server and device record in a
// temporary home) with the desktop's pickers, dialogs and entries as recorded hooks.
#include "app/app_container.h"
#include "core/account/app_update_provider.h"
#include "core/lan/server_notifier.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "support/file_secrets.h"
#include "support/temp_home.h"
#include "ui/settings/settings_services.h"

#include <QStringList>
#include <QTcpServer>

#include <memory>

namespace qm::test {

class SettingsFixture : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        Result<std::unique_ptr<PersistenceService>> opened =
            PersistenceService::initialize(fileSecretsAt(homePath() + QStringLiteral("/secrets.json")));
        ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
        // Shared because the container uses the same store that stored() reads directly, past the
        // container.
        store_ = std::shared_ptr<PersistenceService>(std::move(opened).value());
        StartupOverrides overrides;
        overrides.persistence = store_;
        overrides.deviceRawInfo =
            DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"), QStringLiteral("Host")};
        // Reads the member at each call, so a test can change `interfaces` after SetUp().
        overrides.networkInterfaces = [this] { return interfaces; };
        container_ = std::make_unique<AppContainer>(std::move(overrides));
        ASSERT_TRUE(container_->server().ok());
        // Keeps the test server on loopback, the same address on which storeFreePort() looks for a
        // port.
        container_->server().value()->setListenAddress(QStringLiteral("127.0.0.1"));
    }

    void TearDown() override {
        // Also runs when SetUp() stopped early, so the container may be null. The order matters:
        // the server stops, the container goes, then the store, and the home that holds their
        // files comes last.
        if (container_) container_->server().value()->stopServer();
        container_.reset();
        store_.reset();
        TempHome::TearDown();
    }

    SettingsNotifier& settings() { return *container_->settings().value(); }
    // Stores a free loopback port: the standard one may be held by another program.
    void storeFreePort() {
        QTcpServer probe;
        // Port 0 lets the system pick a free one. The probe closes when this method returns, which
        // leaves the port for the server to bind.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(settings().setPort(probe.serverPort()).ok());
    }
    ServerNotifier& server() { return *container_->server().value(); }
    // The record as the store holds it, not as a screen shows it.
    SettingsState stored() const { return readSettingsState(*store_, QStringLiteral("Host")); }

    SettingsScreenServices services(Platform platform = Platform::Linux) {
        SettingsScreenServices s;
        s.settings = &settings();
        s.appUpdate = &container_->appUpdate();
        s.server = &server();
        s.ownAlias = [] { return QStringLiteral("Host"); };
        s.platform = platform;
        s.notWaylandDesktop = [this] { return !wayland; };
        s.trayAvailable = [this] { return trayAvailable; };
        s.push = [this](QWidget* page, const QString& title) {
            pushed << title;
            // Takes ownership of the pushed page and keeps it, so a test can look at what was
            // opened.
            pages.emplace_back(page);
        };
        // An empty pickAnswer stands for a cancelled picker.
        s.pickDirectory = [this](QWidget*) -> Result<std::optional<QString>> {
            ++picks;
            return pickAnswer;
        };
        s.initAutoStart = [this](bool on) {
            autoStarts << on;
            return autoStartWorks;
        };
        s.registerContextMenus = [this] {
            ++menuRegistrations;
            // Reports failure each time, so a page that opens after this call does so despite it.
            return false;
        };
        s.setClipboardWatching = [this](bool on) { watching << on; };
        s.applyLocale = [this](std::optional<AppLocale> locale) { appliedLocales.push_back(locale); };
        s.showEncryptionDisabledNotice = [this](QWidget*) { ++encryptionNotices; };
        // Notes the question before answering, so a dismissed dialog is recorded too. The answer
        // is an index into `labels`, or empty when dismissed.
        s.choose = [this](QWidget*, const QString& title, const QStringList& labels, const QStringList&, int current) {
            askedTitles << title;
            askedLabels = labels;
            askedCurrent = current;
            return chooseAnswer;
        };
        s.toast = [this](QWidget*, const QString& text) { toasts << text; };
        s.snackbar = [this](QWidget*, const QString& text) { snackbars << text; };
        s.openAboutSettings = [this] { ++aboutOpened; };
        return s;
    }

    InterfaceSnapshot interfaces;
    std::shared_ptr<PersistenceService> store_;
    std::unique_ptr<AppContainer> container_;
    bool wayland = false;
    bool trayAvailable = true;
    std::optional<QString> pickAnswer;
    int picks = 0;
    bool autoStartWorks = true;
    QList<bool> autoStarts;
    int menuRegistrations = 0;
    QList<bool> watching;
    std::vector<std::optional<AppLocale>> appliedLocales;
    int encryptionNotices = 0;
    std::optional<int> chooseAnswer;
    QStringList askedTitles;
    QStringList askedLabels;
    int askedCurrent = -1;
    QStringList toasts;
    QStringList snackbars;
    QStringList pushed;
    std::vector<std::unique_ptr<QWidget>> pages;
    int aboutOpened = 0;
};

}  // namespace qm::test
