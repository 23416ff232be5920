#pragma once

#include "ui/account/sms_form_page.h"

namespace qm {

// Sets a new password with an SMS code, then leads back to the sign-in screen as it was left.
class ForgetPasswordPage : public SmsFormPage {
    Q_OBJECT
public:
    explicit ForgetPasswordPage(AccountScreenServices services, QWidget* parent = nullptr);

    void submit() override;
};

}  // namespace qm
