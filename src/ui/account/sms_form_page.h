#pragma once

#include "core/backend/kvo_api.h"
#include "ui/account/account_form.h"
#include "ui/account/account_screen_services.h"

#include <QWidget>

class QPushButton;
class QToolButton;

namespace qm {

class SmsCountdown;

// The form that an SMS code confirms: phone number, code with its send button and countdown,
// a password that can be shown, the form's own button and help for a code that never came.
// Registration and the password reset differ only in texts, scene and what the button does.
class SmsFormPage : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        bool greeting = false;
        QString passwordLabel;
        QString passwordHint;
        QString submit;
    };

    // Asks the backend to send a code to the phone number; while a countdown runs it waits.
    void sendCode();
    void togglePasswordShown();
    // What the form's button does.
    virtual void submit() = 0;

    QLineEdit* phoneField() const { return phone_; }
    QLineEdit* codeField() const { return code_; }
    QLineEdit* passwordField() const { return password_; }
    QToolButton* sendCodeButton() const { return sendCode_; }
    QToolButton* eyeButton() const { return eye_; }
    QPushButton* submitButton() const { return submit_; }
    QPushButton* cantReceiveCodeButton() const { return cantReceive_; }
    SmsCountdown* countdown() const { return countdown_; }

protected:
    SmsFormPage(AccountScreenServices services, SmsSceneEnum scene, const Texts& texts, QWidget* parent);

    // Checks the password; a refused one is told in a toast.
    bool passwordAccepted();
    // Sends through `request` under the busy veil showing `busyText`; `succeeded` runs on code 0,
    // any other answer is told in a toast and the form stays as it is.
    void run(const QString& busyText, Future<Resp> request, std::function<void()> succeeded);

    AccountScreenServices services_;

private:
    void showPasswordShown();

    SmsSceneEnum scene_;
    QLineEdit* phone_;
    TrailingButtonField* code_;
    TrailingButtonField* password_;
    QToolButton* sendCode_;
    QToolButton* eye_;
    QPushButton* submit_;
    QPushButton* cantReceive_;
    SmsCountdown* countdown_;
    bool passwordHidden_ = true;
    BusyVeil busy_;
};

}  // namespace qm
