#pragma once

#include "core/net/security_context.h"

#include <QByteArray>
#include <QString>

namespace qm::test {

// A certificate authority of the tests and a server certificate it issued for 127.0.0.1 (and
// 127.0.0.80 to 127.0.0.89), made once per test program with the openssl tool. Clients trust the
// authority; nothing switches certificate checks off.
struct TestAuthority {
    QByteArray authorityPem;
    QByteArray serverCertificatePem;
    QByteArray serverKeyPem;  // RSA, PEM

    // The server side as the test server takes it.
    StoredSecurityContext serverIdentity() const;
};

const TestAuthority& sharedTestAuthority();

}  // namespace qm::test
