/*
 * Builds the sign-in form and sends phone number and password to the account backend. The button
 * and Enter in the password field both lead to `signIn`, which closes the page on success and
 * otherwise shows the backend's message. The two links below the button push further pages on the
 * same navigator, above this one.
 */
#include "ui/account/login_page.h"

#include "core/account/account_api.h"
#include "core/i18n/translations.h"
#include "ui/account/account_navigation.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/responsive.h"
#include "ui/views/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qm {

LoginPage::LoginPage(AccountScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), phone_(new QLineEdit(this)), password_(new QLineEdit(this)) {
    const Strings& strings = t();
    setObjectName(QStringLiteral("loginPage"));
    setAccessibleName(strings.general.login());
    ResponsiveListView* list = makeFormColumn(this, strings.general.login());
    list->addWidget(makeGreeting(this));
    useNumberKeyboard(phone_);
    list->addWidget(labeledField(strings.general.phoneNumber(), strings.general.enterPhoneNumber(), phone_, this));
    password_->setEchoMode(QLineEdit::Password);
    list->addWidget(labeledField(strings.general.password(), strings.general.enterPassword(), password_, this));
    login_ = makeWideButton(strings.general.login(), this);
    connect(login_, &QPushButton::clicked, this, &LoginPage::signIn);
    connect(password_, &QLineEdit::returnPressed, this, &LoginPage::signIn);
    list->addWidget(login_);

    // The links share one row widget because the form's list takes one widget per line; the
    // stretches at both ends centre them.
    auto* links = new QWidget(this);
    auto* row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    forgot_ = makeTextButton(strings.general.forgotPassword(), links);
    register_ = makeTextButton(strings.general.registerAccount(), links);
    row->addStretch(1);
    for (QPushButton* button : {forgot_, register_}) {
        button->setAccessibleName(button->text());
        // Lets the text buttons take focus by Tab as well as by click, so both links can be
        // reached from the keyboard.
        button->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(button);
    }
    row->addStretch(1);
    // This page stays on the navigator underneath, so closing the reset page uncovers it with its
    // fields as they were.
    connect(forgot_, &QPushButton::clicked, this, [this] { openForgetPasswordPage(services_); });
    connect(register_, &QPushButton::clicked, this, [this] { openRegisterPage(services_); });
    list->addWidget(links);
    // Focus given to the page goes to the phone number, the first field to fill in.
    setFocusProxy(phone_);
}

// Empty fields are sent like any others, and nothing is trimmed, so a blank in the password
// counts. The veil goes up before the request and comes down first in the answer, whatever it
// says.
void LoginPage::signIn() {
    busy_.show(this, t().general.loggingIn());
    services_.accountApi->login(phone_->text(), password_->text()).then(this, [this](const Resp& resp) {
        busy_.dismiss();
        // Closing the page also completes the future that `openLoginPage` gave its caller. That
        // future says only that the page is gone, so a caller must look at the account to know
        // whether someone signed in.
        if (resp.isSuccess()) return closeAccountPage(services_, this);
        // The message is the backend's own text, shown without a translated prefix; both fields
        // keep their contents for another try.
        showToast(this, resp.msg);
    });
}

}  // namespace qm
