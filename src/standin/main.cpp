/*
 * Runs the backend as a console program: options, deployment values, data folder, TLS identity and
 * server are set up in turn, then the Qt event loop takes over. The first step to fail ends the
 * process with exit code 2 and its message on stderr. Log lines go to stderr as well, which leaves
 * stdout to the two listening addresses.
 */
#include "core/foundation/log_line.h"
#include "core/foundation/logger.h"
#include "standin/data_folder.h"
#include "standin/server_identity.h"
#include "standin/standin_server.h"

#include <QCoreApplication>

#include <cstdio>

using namespace qm;
using namespace qm::standin;

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "quillmoss-backend: %s\n", qPrintable(message));
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    Logger::setRootListener([](const LogRecord& record) {
        std::fprintf(stderr, "%s\n", qPrintable(formatMainLine(record)));
        std::fflush(stderr);
    });

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // The port may be 0 here; the deployment address below then says 1 instead, while the server
    // still gets the 0.
    const Result<StandinOptions> options = StandinOptions::parse(arguments);
    if (!options.ok()) return fail(options.error().message);
    // The values shared with the program, read as the program reads them; the address is its own.
    const Result<BackendDeployment> deployment = BackendDeployment::read(
        QStringLiteral("https://%1:%2").arg(options->address).arg(options->port == 0 ? 1 : options->port));
    if (!deployment.ok()) return fail(deployment.error().message);
    // Comes before the identity, which is loaded with this folder as an argument.
    if (const Status folder = prepareDataFolder(options->dataDir); !folder) return fail(folder.error().message);
    const Result<TlsIdentityPem> identity =
        loadServerIdentity(options->certificateFile, options->keyFile, QDir(options->dataDir), options->address);
    if (!identity.ok()) return fail(identity.error().message);

    Result<std::unique_ptr<StandinServer>> server = StandinServer::start(*options, *deployment, *identity, &app);
    if (!server.ok()) return fail(server.error().message);
    std::printf("listening on %s\n", qPrintable(server.value()->url()));
    std::printf("messaging relay on %s\n", qPrintable(server.value()->relayUrl()));
    // A piped stdout is buffered, so without the flush a process waiting for these lines would not
    // see them while the event loop runs.
    std::fflush(stdout);
    if (!options->certificateFile) {
        std::fprintf(stderr, "certificate: %s (the program trusts it when QUILLMOSS_BACKEND_CA_FILE names it)\n",
                     qPrintable(selfSignedCertificatePath(QDir(options->dataDir))));
    }
    return QCoreApplication::exec();
}
