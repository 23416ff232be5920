/*
 * Fills the shared SMS form with the texts and the request of a registration. `submit` checks the
 * password and passes the request to the base class's `run` together with what to do on success.
 */
#include "ui/account/register_page.h"

#include "core/account/account_api.h"
#include "core/i18n/translations.h"
#include "ui/account/account_navigation.h"
#include "ui/views/toast.h"

namespace qm {
namespace {

SmsFormPage::Texts registerTexts() {
    const Strings& strings = t();
    return {true, strings.general.password(), strings.general.enterPassword(), strings.general.register_()};
}

}  // namespace

RegisterPage::RegisterPage(AccountScreenServices services, QWidget* parent)
    : SmsFormPage(std::move(services), SmsSceneEnum::login, registerTexts(), parent) {
    setObjectName(QStringLiteral("registerPage"));
    setAccessibleName(t().general.register_());
}

// A rejected password stops before the account request is created.
void RegisterPage::submit() {
    if (!passwordAccepted()) return;
    run(t().general.registering(),
        services_.accountApi->registerAccount(phoneField()->text(), codeField()->text(), passwordField()->text()), [this] {
            // Signed in already: back to where the user started.
            showToast(this, t().general.registrationSuccessful());
            // Goes past the sign-in page that may lie underneath, which closing this page alone
            // would uncover.
            backToFirstScreen(services_);
        });
}

}  // namespace qm
