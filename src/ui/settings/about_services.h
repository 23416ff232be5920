#pragma once

#include "core/account/app_update_data.h"
#include "core/foundation/notifier.h"
#include "core/foundation/platform.h"
#include "ui/views/page_title.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace qm {

// What the about screens read and call. An empty hook is a screen this build lacks; its row then
// does nothing.
struct AboutScreenServices {
    const Notifier<std::optional<AppUpdateData>>* appUpdate = nullptr;
    Platform platform = currentPlatform();
    // The version, a blank and the build number in parentheses: "1.2.3 (45)".
    QString version;
    // The owner named in the identity card's footer; none leaves the name out.
    std::optional<QString> ownerName;
    std::function<int()> currentYear;
    // The deployment's web site, shown by its domain on the about page, and its home page for the
    // "Homepage" row; without them the site, the row and the change log are not shown.
    QUrl webSite;
    QUrl homePage;
    std::function<void(QWidget* page, const PageTitle& title)> push;
    std::function<void(const QUrl&)> openUrl;
    std::function<void(QWidget* anchor, const QString& text)> toast;
    // The account layer's legal pages.
    std::function<void()> openPrivacy;
    std::function<void()> openUserAgreement;
    std::function<void()> openDebug;
    std::function<void()> openAppLogs;
};

}  // namespace qm
