// A LAN server with web share on, for driving the page from a real browser. It listens on
// 127.0.0.1 only, shares the files named on the command line and stands in for the web-share
// screen: each new visit is printed as "pending <id> <address> <description>", and the lines
// "accept <id>" and "decline <id>" on standard input answer it.
//
//   web_share_harness <port> <alias> <file>...
#include "command_lines.h"
#include "core/lan/server_notifier.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: web_share_harness <port> <alias> <file>...\n", stderr);
        return 2;
    }

    qm::ReceiveServices services;
    services.settings = [] { return qm::SettingsState(); };
    services.deviceInfo = [] {
        return qm::DeviceInfoResult{QStringLiteral("sp_harness"), qm::DeviceType::desktop, QStringLiteral("Linux"),
                                    QStringLiteral("harness")};
    };
    services.localIps = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
    services.securityContext = [] { return qm::StoredSecurityContext{{}, {}, {}, QStringLiteral("HARNESS")}; };
    services.randomAlias = [] { return QStringLiteral("Harness"); };
    services.discoveryLog = [](const QString&) {};

    qm::ServerNotifier server(services);
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    const auto started = server.startServer(args[2], args[1].toInt(), false);
    if (!started) {
        std::fputs((started.error().message + u'\n').toUtf8().constData(), stderr);
        return 1;
    }
    std::vector<qm::CrossFile> files;
    for (const QString& path : args.mid(3)) {
        auto file = qm::convertFilePath(path);
        if (!file) {
            std::fputs((file.error().message + u'\n').toUtf8().constData(), stderr);
            return 1;
        }
        files.push_back(std::move(file).value());
    }

    QSet<QString> announced;
    server.watch(&app, [&announced](const std::optional<qm::ServerState>& state) {
        if (!state || !state->webSendState) return;
        for (const auto& [id, session] : state->webSendState->sessions) {
            if (!session.responseHandler || announced.contains(id)) continue;
            announced.insert(id);
            say(QStringLiteral("pending %1 %2 %3").arg(id, session.ip, session.deviceInfo));
        }
    });
    server.initializeWebSend(files);

    const auto input = readCommandLines(app, [&server](const QString& line) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.size() != 2) return;
        if (words[0] == u"accept") server.acceptWebSendRequest(words[1]);
        else if (words[0] == u"decline") server.declineWebSendRequest(words[1]);
    });
    say(QStringLiteral("ready %1").arg(server.state()->port));
    return app.exec();
}
