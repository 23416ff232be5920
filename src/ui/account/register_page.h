#pragma once

#include "ui/account/sms_form_page.h"

namespace qm {

// Creates the account with an SMS code and signs in with it. Only the password is checked here;
// phone number and code are the backend's to judge.
class RegisterPage : public SmsFormPage {
    Q_OBJECT
public:
    explicit RegisterPage(AccountScreenServices services, QWidget* parent = nullptr);

    void submit() override;
};

}  // namespace qm
