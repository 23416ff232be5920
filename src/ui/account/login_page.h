#pragma once

#include "ui/account/account_form.h"
#include "ui/account/account_screen_services.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace qm {

// Signs in with phone number and password, and leads to registration and the password reset.
// The fields go to the backend as typed, unchecked: its answer is the check.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(AccountScreenServices services, QWidget* parent = nullptr);

    void signIn();

    QLineEdit* phoneField() const { return phone_; }
    QLineEdit* passwordField() const { return password_; }
    QPushButton* loginButton() const { return login_; }
    QPushButton* forgotPasswordButton() const { return forgot_; }
    QPushButton* registerButton() const { return register_; }

private:
    AccountScreenServices services_;
    QLineEdit* phone_;
    QLineEdit* password_;
    QPushButton* login_;
    QPushButton* forgot_;
    QPushButton* register_;
    BusyVeil busy_;
};

}  // namespace qm
