// The outbox and web-share screens of the program on an offscreen display, over a real pending
// list (its database under $HOME) and a real server on 127.0.0.1, driven line by line:
//   out "ready <port>"                         the files are in the outbox and the web-share screen
//                                              runs (opened by the outbox's Web Share action)
//   out "pending <id> <address> <description>" a browser's request is listed on the screen
//   in  "accept <id>" / "decline <id>"         presses that card's button
//   in  "shot <file>"                          saves a picture of the window
//   in  "leave"                                leaves the screen; out "left https=<0|1> share=<0|1>"
//
//   web_send_page_harness <port> <alias> <file>...
#include "command_lines.h"
#include "core/db/app_database.h"
#include "core/foundation/app_paths.h"
#include "core/lan/network_state_notifier.h"
#include "core/net/security_context.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/lan/server_notifier.h"
#include "ui/sending/sending_navigation.h"
#include "ui/sending/selected_files_page.h"
#include "ui/sending/web_send_page.h"
#include "ui/shell/shell_navigator.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_style.h"

#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

int fail(const QString& message) {
    std::fputs((message + u'\n').toUtf8().constData(), stderr);
    return 1;
}

template <typename Page>
Page* topPage(qm::ShellNavigator& navigator) {
    return navigator.currentWidget()->findChild<Page*>();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return fail(QStringLiteral("usage: web_send_page_harness <port> <alias> <file>..."));
    qm::applyTheme(app, qm::getTheme(qm::ColorMode::system, qm::Brightness::light, nullptr));

    qm::SettingsState stored;
    stored.port = args[1].toInt();
    stored.https = true;  // the screen shares without encryption whatever the setting says
    stored.alias = args[2];
    const qm::Notifier<qm::SettingsState> settings(stored);
    qm::Device self;
    self.alias = args[2];
    const qm::Notifier<qm::Device> device(self);
    qm::NetworkStateNotifier network([] { return qm::InterfaceSnapshot{{}, {QStringLiteral("127.0.0.1")}, {}}; });
    network.fetchLocalIp();

    qm::ReceiveServices services;
    services.settings = [&settings] { return settings.state(); };
    services.deviceInfo = [] {
        return qm::DeviceInfoResult{QStringLiteral("sp_harness"), qm::DeviceType::desktop, QStringLiteral("Linux"),
                                    QStringLiteral("harness")};
    };
    services.localIps = [&network] { return network.state().localIps; };
    const qm::Result<qm::StoredSecurityContext> identity = qm::generateSecurityContext();
    if (!identity) return fail(identity.error().message);
    services.securityContext = [&identity] { return identity.value(); };
    services.randomAlias = [] { return QStringLiteral("Harness"); };
    services.discoveryLog = [](const QString&) {};
    qm::ServerNotifier server(services);
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    if (const auto started = server.startServerFromSettings(); !started) return fail(started.error().message);

    qm::AppDatabase database;
    qm::SelectedSendingFilesNotifier files(database, qm::appSupportDir());

    QWidget window;
    window.resize(760, 620);
    auto* navigator = new qm::ShellNavigator(new QWidget, &window);
    navigator->resize(window.size());
    window.show();
    const qm::SendingScreenServices screens{&files, &server, &network, &settings, &device};

    QSet<QString> announced;
    bool ready = false;
    const auto report = [&] {
        auto* page = topPage<qm::WebSendPage>(*navigator);
        if (!page || page->phase() != qm::WebSendPage::Phase::running || !server.state() || !server.state()->webSendState) return;
        if (!ready) {
            ready = true;
            say(QStringLiteral("ready %1").arg(server.state()->port));
        }
        for (const auto& [id, session] : server.state()->webSendState->sessions) {
            if (!session.responseHandler || announced.contains(id) || !page->sessionCard(id)) continue;
            announced.insert(id);
            say(QStringLiteral("pending %1 %2 %3").arg(id, session.ip, session.deviceInfo));
        }
    };
    // The screen draws on the next turn of the loop; look then.
    server.watch(&app, [&](const std::optional<qm::ServerState>&) { QTimer::singleShot(0, &app, report); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, report);
    poll.start(100);

    files.addFilePaths(args.mid(3)).then(&app, [&](const qm::Status& added) {
        if (!added.ok()) {
            fail(added.error().message);
            return app.exit(1);
        }
        qm::openSelectedFilesPage(*navigator, screens);
        auto* outbox = topPage<qm::SelectedFilesPage>(*navigator);
        if (!outbox) return app.exit(1);
        outbox->webShareButton()->click();
    });

    const auto input = readCommandLines(app, [&](const QString& line) {
        const QString word = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1);
        auto* page = topPage<qm::WebSendPage>(*navigator);
        if ((word == u"accept" || word == u"decline") && page) {
            QWidget* card = page->sessionCard(rest);
            auto* button = card ? card->findChild<QToolButton*>(word == u"accept" ? QStringLiteral("acceptRequest")
                                                                                 : QStringLiteral("declineRequest"))
                                : nullptr;
            if (button) button->click();
            else say(QStringLiteral("missing %1").arg(line));
        } else if (word == u"shot") {
            window.grab().save(rest);
            say(QStringLiteral("shot"));
        } else if (word == u"leave") {
            navigator->pop();
            QObject::connect(navigator, &QStackedWidget::currentChanged, &app, [&] {
                if (topPage<qm::WebSendPage>(*navigator)) return;  // back on the outbox once it is gone
                const auto& state = server.state();
                say(QStringLiteral("left https=%1 share=%2")
                        .arg(state && state->https ? 1 : 0)
                        .arg(state && state->webSendState ? 1 : 0));
            });
        }
    });
    return app.exec();
}
