#pragma once

#include "core/account/app_update_data.h"
#include "core/foundation/platform.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace qm {

// Offers the newer version: its release notes, a close button and a download button that opens
// the address for this system in the browser.
class AppUpdateDialog : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QUrl&)> openUrl;           // default: the desktop's browser
        std::function<void(const QString& text)> showToast;  // default: a toast over the dialog's parent
    };

    AppUpdateDialog(AppUpdateData data, Platform platform = currentPlatform(), Actions actions = {},
                    QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* downloadButton() const { return download_; }

    // The download address for `platform`; none where the store is the only way (iOS).
    static std::optional<QString> downloadUrl(const AppUpdateData& data, Platform platform);

private:
    void startDownload();

    AppUpdateData data_;
    Platform platform_;
    Actions actions_;
    QLabel* title_;
    QLabel* description_;
    QPushButton* close_;
    QPushButton* download_;
};

// After a check the user started: no data tells the user the version is current; data opens the
// dialog on mobile systems and does nothing on desktops. Linux has no update check, which has
// told the user so already: there nothing more is said.
void showUpdateDialog(QWidget* parent, const std::optional<AppUpdateData>& data, Platform platform = currentPlatform(),
                      AppUpdateDialog::Actions actions = {});

}  // namespace qm
