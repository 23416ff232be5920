/*
 * Reads the web site and privacy policy addresses from the deployment settings through one shared
 * check, and builds page addresses on the site.
 */
#include "app/deployment_pages.h"

#include "core/foundation/deployment_settings.h"
#include "core/foundation/logger.h"

namespace qm {
namespace {

const Logger deploymentPagesLog(QStringLiteral("DeploymentPages"));

QUrl webAddress(const DeploymentSetting& setting) {
    const Result<std::optional<QString>> value = readOptionalDeploymentValue(setting);
    if (!value) {
        deploymentPagesLog.warning(value.error().message);
        return {};
    }
    if (!*value || (*value)->trimmed().isEmpty()) return {};
    const QUrl address((*value)->trimmed(), QUrl::StrictMode);
    const QString scheme = address.scheme();
    // QUrl gives the scheme in lower case, so the two literals cover any spelling of it. The host
    // test turns away text such as "https:/page", which parses but names no server.
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))) {
        deploymentPagesLog.warning(QString::fromLatin1(setting.description) +
                                   QStringLiteral(" is not an http(s) address; set ") +
                                   QString::fromLatin1(setting.environmentName) + QStringLiteral(" to one"));
        return {};
    }
    return address;
}

}  // namespace

QUrl deploymentWebSite() { return webAddress(kWebSite); }

QUrl deploymentPrivacyPolicy() { return webAddress(kPrivacyPolicyUrl); }

QUrl webSitePage(const QUrl& site, const QString& path) {
    if (site.isEmpty()) return {};
    QUrl page = site;
    page.setPath(path);
    return page;
}

}  // namespace qm
