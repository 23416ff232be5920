/*
 * Makes a throwaway certificate authority and a server certificate signed by it, by running the
 * openssl command in a temporary folder, and keeps the results in memory as PEM bytes. The first
 * call of sharedTestAuthority runs the whole chain; later calls get the same object. The folder is
 * deleted when makeAuthority returns, so those bytes are all that remains. A failing step marks
 * the running test failed and leaves the shared authority empty for the rest of the program.
 */
#include "support/test_authority.h"

#include "support/process_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ADD_FAILURE records a failure but does not leave the function, so the returned false is what
// stops the chain in makeAuthority.
bool openssl(const QStringList& arguments) {
    const ProcessResult result = runProcess(QStringLiteral("openssl"), arguments, 60000);
    if (result.exitCode != 0) ADD_FAILURE() << "openssl failed: " << result.err.toStdString();
    return result.exitCode == 0;
}

TestAuthority makeAuthority() {
    QTemporaryDir dir;
    const auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    QFile extensions(at("server.ext"));
    extensions.open(QIODevice::WriteOnly);
    // Hostile servers in tests that must pass the certificate check listen on 127.0.0.80 to 127.0.0.89.
    QByteArray names = "IP:127.0.0.1,DNS:localhost";
    for (int last = 80; last <= 89; ++last) names += ",IP:127.0.0." + QByteArray::number(last);
    extensions.write("subjectAltName=" + names + "\nbasicConstraints=CA:FALSE\n");
    // Closing flushes the text to disk; the last openssl call reads the file by its path from
    // another process.
    extensions.close();
    // The order matters: the authority's key and certificate, the server key, a request made with
    // that key, then the signing that needs them all. The first failure skips the rest. -nodes
    // leaves the authority's key unencrypted, so no step asks for a passphrase.
    const bool made =
        openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-keyout"), at("ca.key"), QStringLiteral("-out"), at("ca.pem"),
                 QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Quillmoss test authority")}) &&
        openssl({QStringLiteral("genrsa"), QStringLiteral("-traditional"), QStringLiteral("-out"), at("server.key"),
                 QStringLiteral("2048")}) &&
        openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-key"), at("server.key"), QStringLiteral("-out"),
                 at("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}) &&
        openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), at("server.csr"), QStringLiteral("-CA"),
                 at("ca.pem"), QStringLiteral("-CAkey"), at("ca.key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                 at("server.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), at("server.ext")});
    if (!made) return {};
    return {readAll(at("ca.pem")), readAll(at("server.pem")), readAll(at("server.key"))};
}

}  // namespace

StoredSecurityContext TestAuthority::serverIdentity() const {
    StoredSecurityContext identity;
    identity.privateKey = QString::fromLatin1(serverKeyPem);
    identity.certificate = QString::fromLatin1(serverCertificatePem);
    // The hash is taken from the field set just above, so the certificate has to be filled in
    // first.
    identity.certificateHash = calculateHashOfCertificate(identity.certificate);
    return identity;
}

const TestAuthority& sharedTestAuthority() {
    static const TestAuthority authority = makeAuthority();
    return authority;
}

}  // namespace qm::test
