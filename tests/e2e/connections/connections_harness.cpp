// One desktop peer for the connections-tab test: the real container with its server and
// multicast listener, and the real connections tab in a window, on the display it is given.
//
//   connections_harness --alias A --ms 20000 [--expect B] [--gone FILE] [--shots DIR] [--done FILE]
//
// With --expect it waits until B is listed (printing "LISTED B <ip> online"); with --gone it then
// waits for FILE to exist (the peer has quit), refreshes and waits until B is listed offline
// ("LISTED B <ip> offline"). --shots keeps pictures of the tab; --done is written on exit. Runs
// only inside lan-sandbox hosts.
#include "app/app_container.h"
#include "app/connections_setup.h"
#include "core/foundation/derived_notifier.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "core/lan/network_state_notifier.h"
#include "support/file_secrets.h"
#include "core/settings/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "ui/connections/connections_tab.h"
#include "ui/connections/pc_connections_tab.h"
#include "ui/shell/pc_ui_state.h"
#include "ui/theme/theme_style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

void print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString argument(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

// The listed device with that alias, if any.
std::optional<qm::Device> listed(const qm::ConnectionsTab& tab, const QString& alias) {
    for (const qm::Device& device : tab.lanDevices())
        if (device.alias == alias) return device;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qm;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString alias = argument(args, QStringLiteral("--alias"), QStringLiteral("peer"));
    const int runMs = argument(args, QStringLiteral("--ms"), QStringLiteral("20000")).toInt();
    const QString expected = argument(args, QStringLiteral("--expect"));
    const QString goneFile = argument(args, QStringLiteral("--gone"));
    const QString shots = argument(args, QStringLiteral("--shots"));
    const QString doneFile = argument(args, QStringLiteral("--done"));

    auto persistence = PersistenceService::initialize(test::fileSecretsAt(QDir::home().filePath(QStringLiteral("secrets.json"))));
    if (!persistence) {
        print(QStringLiteral("ERROR settings: ") + persistence.error().message);
        return 2;
    }
    StartupOverrides overrides;
    overrides.persistence = std::shared_ptr<PersistenceService>(std::move(persistence).value());
    overrides.deviceRawInfo = DeviceInfoResult{QStringLiteral("sp_") + alias, DeviceType::desktop, QStringLiteral("Linux"), alias};
    overrides.sleep = false;
    TranslationProvider translations(LocaleSettings::instance());
    AppContainer container(std::move(overrides));
    SettingsNotifier& settings = *container.settings().value();
    (void)settings.setAlias(alias);
    (void)settings.setHttps(false);
    applyTheme(app, getTheme(ColorMode::system, Brightness::light, nullptr));

    QWidget window;
    window.resize(900, 600);
    PCUIStateNotifier pcUIState;
    ConnectionsSetup connections(container, pcUIState, []() -> ShellNavigator* { return nullptr; },
                                 [&window](const QString& title) { window.setWindowTitle(title); });
    container.networkState().fetchLocalIp();
    if (const Status started = container.restartServerFromSettings(); !started.ok()) {
        print(QStringLiteral("ERROR server: ") + started.error().message);
        return 2;
    }
    (void)container.startMulticastListener();
    auto* tab = new PCConnectionsTab(connections.services(), &window);
    tab->resize(window.size());
    window.show();

    const auto shoot = [&](const QString& name) {
        if (!shots.isEmpty()) window.grab().save(shots + u'/' + name + QStringLiteral(".png"));
    };
    bool sawOnline = false;
    bool refreshed = false;
    int outcome = expected.isEmpty() ? 0 : 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (expected.isEmpty()) return;
        const std::optional<Device> peer = listed(*tab->tab(), expected);
        if (!sawOnline && peer && peer->state == 1) {
            sawOnline = true;
            print(QStringLiteral("LISTED %1 %2 online").arg(peer->alias, peer->ip));
            print(QStringLiteral("TITLE ") + window.windowTitle());
            shoot(alias + QStringLiteral("-listed"));
            if (goneFile.isEmpty()) {
                outcome = 0;
                app.quit();
            }
            return;
        }
        if (sawOnline && !refreshed && QFile::exists(goneFile)) {
            refreshed = true;
            tab->tab()->refresh();
            return;
        }
        if (refreshed && !tab->tab()->refreshing() && peer && peer->state == -1) {
            print(QStringLiteral("LISTED %1 %2 offline").arg(peer->alias, peer->ip));
            shoot(alias + QStringLiteral("-offline"));
            outcome = 0;
            app.quit();
        }
    });
    poll.start(100);
    QTimer::singleShot(runMs, &app, [&] {
        for (const Device& device : tab->tab()->lanDevices())
            print(QStringLiteral("DEVICE %1 %2 %3").arg(device.alias, device.ip).arg(device.state.value_or(0)));
        app.quit();
    });
    app.exec();
    if (!doneFile.isEmpty()) {
        QFile done(doneFile);
        (void)done.open(QIODevice::WriteOnly);
    }
    return outcome;
}
