/*
 * Reads the backend's shared values from the deployment settings and checks their form before
 * anyone uses them. read fills a record from a table of settings, passes it to check, and loads
 * the certificate file last. The first failure ends the work, so a caller gets either a complete
 * record or one error.
 */
#include "core/backend/backend_deployment.h"

#include "core/foundation/deployment_settings.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace qm {
namespace {

// Visible characters only, 0x21 to 0x7e: a space or a line break fails. An empty text passes,
// since all_of holds for no elements, so callers test the length themselves.
bool isAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

Error malformed(const DeploymentSetting& setting, const QString& rule) {
    return Error{QStringLiteral("%1 (%2) must be %3").arg(QString::fromLatin1(setting.description),
                                                          QString::fromLatin1(setting.environmentName), rule)};
}

Result<QByteArray> readTrustedCa() {
    const auto path = readOptionalDeploymentValue(kBackendTrustedCaFile);
    if (!path.ok()) return path.error();
    // No path, or an empty one, gives empty bytes, which stand for the system's authorities. A
    // path that is set but cannot be opened is an error below, so a mistyped path does not quietly
    // fall back to them.
    if (!path.value() || path.value()->isEmpty()) return QByteArray();
    QFile file(*path.value());
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("%1 %2 cannot be read: %3")
                         .arg(QString::fromLatin1(kBackendTrustedCaFile.description), *path.value(), file.errorString())};
    }
    return file.readAll();
}

}  // namespace

Status BackendDeployment::check(const BackendDeployment& d) {
    const QUrl url(d.baseUrl, QUrl::StrictMode);
    // A lone slash counts as no path, so a trailing slash is accepted, while a path such as /api
    // or a query is refused.
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty() ||
        !(url.path().isEmpty() || url.path() == QStringLiteral("/")) || url.hasQuery()) {
        return malformed(kBackendUrl, QStringLiteral("an HTTPS origin such as https://host:port"));
    }
    if (const Status key = checkDeploymentKey(QString::fromLatin1(kBackendRequestKey.description), d.requestKey); !key) {
        return key;
    }
    if (d.cryptMethod.isEmpty() || !isAscii(d.cryptMethod)) {
        return malformed(kBackendCryptMethod, QStringLiteral("a short ASCII text"));
    }
    static const QRegularExpression threeDigits(QStringLiteral("^[0-9]{3}$"));
    if (!threeDigits.match(d.signCode).hasMatch()) return malformed(kBackendSignCode, QStringLiteral("3 decimal digits"));
    if (d.signConstant.size() != 14 || !isAscii(d.signConstant)) {
        return malformed(kBackendSignConstant, QStringLiteral("14 ASCII characters"));
    }
    return {};
}

Result<BackendDeployment> BackendDeployment::read(const std::optional<QString>& ownUrl) {
    BackendDeployment deployment;
    deployment.baseUrl = ownUrl.value_or(QString());
    // The order here decides which missing value is reported first. With ownUrl the first entry
    // has no setting and is skipped, which keeps the address assigned above.
    const std::pair<const DeploymentSetting*, QString*> texts[] = {
        {ownUrl ? nullptr : &kBackendUrl, &deployment.baseUrl},
        {&kBackendRequestKey, &deployment.requestKey},
        {&kBackendCryptMethod, &deployment.cryptMethod},
        {&kBackendSignCode, &deployment.signCode},
        {&kBackendSignConstant, &deployment.signConstant},
    };
    for (const auto& [setting, field] : texts) {
        if (!setting) continue;
        const Result<QString> value = readDeploymentValue(*setting);
        if (!value.ok()) return value.error();
        *field = value.value();
    }
    // This covers ownUrl too, so an address handed in by the caller must be an HTTPS origin like a
    // configured one.
    if (const Status valid = check(deployment); !valid) return valid.error();
    // Whom to trust is the client's value: a backend serving at its own address has no use for
    // it, and the file it names may be the certificate that backend has yet to make.
    if (ownUrl) return deployment;
    Result<QByteArray> ca = readTrustedCa();
    if (!ca.ok()) return ca.error();
    deployment.trustedCaPem = std::move(ca.value());
    return deployment;
}

}  // namespace qm
