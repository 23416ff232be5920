#pragma once

#include "core/drive/pan_info.h"
#include "core/drive/webdav_client.h"
#include "ui/drive/drive_screen_services.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qm {

// One drive: locked until its password is kept on this device, then its folder browser with the
// panel that picks local files into the pending-send list and uploads them into the shown folder.
class PanManagerPage : public QWidget {
    Q_OBJECT
public:
    PanManagerPage(DriveScreenServices services, UserPanInfoRef drive, QWidget* parent = nullptr);

    // A client with the password; none without a server address.
    std::optional<WebDavClient> getWebDavClient(const QString& password) const;
    bool isLocked() const { return locked_; }
    void lockPan();
    // Uploads the pending items into the shown folder, keeping the folders of their names.
    void send(const WebDavClient& client);

    QLineEdit* passwordField() const { return password_; }
    QPushButton* unlockButton() const { return unlock_; }
    QPushButton* sendButton() const { return send_; }

private:
    void rebuild();
    QWidget* lockedView();
    QWidget* unlockedView(const WebDavClient& client);
    QWidget* sendBox(const WebDavClient& client);
    void refreshPending();

    DriveScreenServices services_;
    UserPanInfoRef drive_;
    QVBoxLayout* body_;
    bool locked_ = true;
    bool built_ = false;
    QString clientKey_;  // the password the unlocked view was made with
    bool unlocking_ = false;
    QLineEdit* password_ = nullptr;
    QPushButton* unlock_ = nullptr;
    QPushButton* send_ = nullptr;
    QWidget* sendBox_ = nullptr;
    QHBoxLayout* pendingRow_ = nullptr;
};

}  // namespace qm
