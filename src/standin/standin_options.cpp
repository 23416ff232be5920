/*
 * Turns the command line into StandinOptions. parse goes through the arguments once and stores
 * each value, then checks the rules that span several options and splits the listen address last.
 * The first problem ends it with an Error whose text can be shown to the user.
 */
#include "standin/standin_options.h"

#include <QHostAddress>

namespace qm::standin {

QString StandinOptions::usage() {
    return QStringLiteral(
        "usage: quillmoss-backend --listen ADDRESS:PORT --data DIR [--cert FILE --key FILE] [--test-routes] "
        "[--max-devices N] [--relay-port PORT]");
}

Result<StandinOptions> StandinOptions::parse(const QStringList& arguments) {
    StandinOptions options;
    std::optional<QString> listen;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // This option takes no value, so it is handled before the next argument is looked at.
        if (name == QStringLiteral("--test-routes")) {
            options.testRoutes = true;
            continue;
        }
        const QStringList takingValues{QStringLiteral("--listen"), QStringLiteral("--data"), QStringLiteral("--cert"),
                                       QStringLiteral("--key"), QStringLiteral("--max-devices"),
                                       QStringLiteral("--relay-port")};
        if (!takingValues.contains(name)) return Error{QStringLiteral("unknown option %1\n%2").arg(name, usage())};
        if (i + 1 >= arguments.size()) return Error{QStringLiteral("%1 needs a value\n%2").arg(name, usage())};
        // Moves i on to the value, so that the loop does not take it for an option name. If an
        // option is repeated, its last value counts.
        const QString& value = arguments[++i];
        if (name == QStringLiteral("--listen")) listen = value;
        if (name == QStringLiteral("--data")) options.dataDir = value;
        if (name == QStringLiteral("--cert")) options.certificateFile = value;
        if (name == QStringLiteral("--key")) options.keyFile = value;
        if (name == QStringLiteral("--relay-port")) {
            bool isNumber = false;
            const uint port = value.toUInt(&isNumber);
            // Checked before the cast, which would turn 65536 into 0.
            if (!isNumber || port > 65535) return Error{QStringLiteral("--relay-port must be a port number")};
            options.relayPort = static_cast<quint16>(port);
        }
        if (name == QStringLiteral("--max-devices")) {
            bool isNumber = false;
            options.maxDevices = value.toInt(&isNumber);
            if (!isNumber || options.maxDevices < 1) return Error{QStringLiteral("--max-devices must be a whole number above 0")};
        }
    }
    if (!listen || options.dataDir.isEmpty()) return Error{QStringLiteral("--listen and --data are needed\n") + usage()};
    // A certificate is of no use without its own key, so giving just one of the two is refused.
    if (options.certificateFile.has_value() != options.keyFile.has_value()) {
        return Error{QStringLiteral("--cert and --key go together")};
    }
    const qsizetype colon = listen->lastIndexOf(QLatin1Char(':'));
    bool validPort = false;
    const uint port = colon > 0 ? listen->mid(colon + 1).toUInt(&validPort) : 0;
    options.address = colon > 0 ? listen->left(colon) : QString();
    // QHostAddress parses addresses and looks up no names, so a host name such as localhost is
    // refused as well.
    if (!validPort || port > 65535 || QHostAddress(options.address).protocol() != QAbstractSocket::IPv4Protocol) {
        return Error{QStringLiteral("--listen takes an IPv4 address and a port, such as 127.0.0.1:0")};
    }
    options.port = static_cast<quint16>(port);
    return options;
}

}  // namespace qm::standin
