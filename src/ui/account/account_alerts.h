#pragma once

#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "ui/account/account_screen_services.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;

namespace qm {

// An alert of the account state: a warning sign, a title and its buttons.
class AccountAlert : public QDialog {
    Q_OBJECT
public:
    AccountAlert(const QString& title, QWidget* parent = nullptr);

    // Adds a button that closes the alert and then runs `then`.
    QPushButton* addButton(const QString& text, std::function<void()> then = {});

private:
    QHBoxLayout* buttons_;
};

// This device was signed out by another one: got it, or sign in again on a new sign-in screen
// above the screen that was open. Completes when it closes.
Future<Status> showDeviceKickOffAlert(QWidget* window, const AccountScreenServices& services);
// The sign-in has expired. Completes when it closes.
Future<Status> loginExpiredAlert(QWidget* window);

}  // namespace qm
