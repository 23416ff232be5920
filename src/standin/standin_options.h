#pragma once

#include "core/foundation/result.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace qm::standin {

// The command line: quillmoss-backend --listen 127.0.0.1:PORT --data DIR [--cert FILE --key FILE]
// [--test-routes] [--max-devices N] [--relay-port PORT].
struct StandinOptions {
    QString address;
    quint16 port = 0;  // 0: the system picks a free one
    QString dataDir;
    std::optional<QString> certificateFile;
    std::optional<QString> keyFile;
    bool testRoutes = false;
    int maxDevices = 3;
    quint16 relayPort = 0;  // the messaging relay's; 0: the system picks a free one
    qint64 tokenLifetimeMs = 7LL * 24 * 60 * 60 * 1000;  // how long a sign-in lasts
    int uploadLinkSeconds = 15 * 60;                     // how long an object-storage upload address lasts
    int downloadLinkSeconds = 24 * 60 * 60;              // and a download address
    // How long a device may be off the messaging relay before its other devices are told it is offline.
    std::chrono::milliseconds relayOfflineGrace{10000};

    static Result<StandinOptions> parse(const QStringList& arguments);  // without the program name
    static QString usage();
};

}  // namespace qm::standin
