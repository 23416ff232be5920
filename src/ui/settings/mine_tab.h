#pragma once

#include "core/account/user_state.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace qm {

class EntryRow;

// What the account overview reads and opens. The account screens (the user's picture, the
// profile and sign-in pages) belong to the account layer and come as hooks; without one the tab
// shows a plain person mark and the tap does nothing.
struct MineServices {
    UserStateNotifier* user = nullptr;
    // The account's picture for a frame of 80 × 80: signed out, default or the user's own.
    std::function<QWidget*(QWidget* parent)> userHeadImage;
    std::function<void()> openUserInfo;
    std::function<void()> openLogin;
    std::function<void()> openDeviceInfo;
};

// The account overview "My": the signed-in account (or the way to sign in) and the functions of
// this device. It re-reads the stored account once after its first frame and follows the account.
class MineTab : public QWidget {
    Q_OBJECT
public:
    explicit MineTab(MineServices services, QWidget* parent = nullptr);

    QLabel* userIdChip() const { return userId_; }
    QLabel* nameLabel() const { return name_; }
    QWidget* accountButton() const { return account_; }
    EntryRow* deviceInfoRow() const { return deviceInfo_; }

    // The account group was tapped: the profile when signed in, else the sign-in page.
    void openAccount();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    MineServices services_;
    QLabel* userId_;
    QWidget* account_;
    QWidget* picture_ = nullptr;
    QLabel* name_;
    EntryRow* deviceInfo_ = nullptr;
    QWidget* functions_;
    bool refreshed_ = false;
    bool signedInWhenBuilt_ = false;
};

}  // namespace qm
