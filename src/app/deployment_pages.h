#pragma once

#include <QString>
#include <QUrl>

namespace qm {

// The deployment's web addresses. Each is empty when its setting is not given or is no http(s)
// address, and the screens then leave out what would open it.
QUrl deploymentWebSite();
QUrl deploymentPrivacyPolicy();

// The page at `path` of the web site `site`; empty without a site.
QUrl webSitePage(const QUrl& site, const QString& path);

}  // namespace qm
