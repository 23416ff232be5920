/*
 * Fills the shared SMS form with the texts and the request of a password reset. The base class
 * supplies the fields and `run`; `submit` checks the password, hands over the request and closes
 * the page on success.
 */
#include "ui/account/forget_password_page.h"

#include "core/i18n/translations.h"
#include "ui/account/account_navigation.h"
#include "ui/views/toast.h"

namespace qm {
namespace {

SmsFormPage::Texts resetTexts() {
    const Strings& strings = t();
    return {false, strings.general.newPassword(), strings.general.enterNewPassword(), strings.general.requestReset()};
}

}  // namespace

ForgetPasswordPage::ForgetPasswordPage(AccountScreenServices services, QWidget* parent)
    : SmsFormPage(std::move(services), SmsSceneEnum::resetPassword, resetTexts(), parent) {
    setObjectName(QStringLiteral("forgetPasswordPage"));
    setAccessibleName(t().general.forgetPassword());
}

// A rejected password ends here, before any request is made. Phone number and code are passed on
// as typed.
void ForgetPasswordPage::submit() {
    if (!passwordAccepted()) return;
    run(t().general.requesting(),
        services_.api->resetPassword(phoneField()->text(), codeField()->text(), passwordField()->text()), [this] {
            showToast(this, t().general.resetSuccess());
            // Closes this page alone, unlike registration, which returns to the first screen.
            closeAccountPage(services_, this);
        });
}

}  // namespace qm
