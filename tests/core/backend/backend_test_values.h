#pragma once

#include "core/backend/backend_deployment.h"

namespace qm::test {

// Deployment values of the backend tests (made up; a real installation reads its own).
inline BackendDeployment testDeployment(const QString& baseUrl = QStringLiteral("https://127.0.0.1:1")) {
    return BackendDeployment{baseUrl,
                             QStringLiteral("0123456789abcdefghijklmnopqrstuv"),
                             QStringLiteral("AES"),
                             QStringLiteral("101"),
                             QStringLiteral("abcdefghijklmn"),
                             QByteArray()};
}

}  // namespace qm::test
