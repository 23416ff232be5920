// Registration and the password reset against the stand-in, with the SMS code read from its test
// route: the loose input rules, the countdown, and where each form leads.
#include "account_screens_fixture.h"

#include "support/accessibility_check.h"
#include "ui/account/account_navigation.h"
#include "ui/account/cant_receive_code_dialog.h"
#include "ui/account/forget_password_page.h"
#include "ui/account/login_page.h"
#include "ui/account/register_page.h"
#include "ui/account/sms_countdown.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace qm::test {
namespace {

using SmsFormPagesTest = AccountScreensTest;

// Walks the two forms that need an SMS code, registration and password reset, plus the help dialog
// for a code that never comes. The usual path is to send the code, wait until the page's countdown
// runs, read the code with smsCode for the matching scene, and submit. Registration reads it under
// the login scene, the reset under resetPassword. Wrong codes are submitted first, to show that a
// refused form stays open with its input. This number must have no account when a test starts,
// since one test registers it.
const QString kNewMobile = QStringLiteral("13900000002");

TEST_F(SmsFormPagesTest, SendsTheCodeOnlyToAnElevenCharacterNumberAsTyped) {
    const QString sent = QStringLiteral("Verification code sent!");
    const QString refused = QStringLiteral("Invalid phone format");
    // The page's own rule is looser than the backend's: ten digits and a blank make eleven
    // characters and go out, while nine digits, twelve digits or eleven blanks are stopped on the
    // page.
    const struct Case {
        QString phone;
        QString toast;
    } cases[] = {
        // Ten digits and a blank pass the rule; the backend gets the blank and refuses the number.
        {QStringLiteral("1390000000 "), QStringLiteral("mobile is not a phone number")},
        {kNewMobile, sent},
        {QStringLiteral("139000000"), refused},
        {QStringLiteral("139000000023"), refused},
        {QString(11, u' '), refused},
        {QString(), refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone.toStdString());
        openRegisterPage(services());
        auto* page = top<RegisterPage>();
        ASSERT_NE(page, nullptr);
        // Four cases expect the same refusal, so an old toast would pass for a new one.
        clearToast();
        page->phoneField()->setText(c.phone);
        page->sendCodeButton()->click();
        ASSERT_TRUE(waitForToast(c.toast)) << toast().toStdString();
        // The countdown depends on the backend accepting the number, not on the request being
        // made: "1390000000 " is sent, refused, and leaves the button at "Send Code".
        EXPECT_EQ(page->countdown()->isCounting(), c.toast == sent);
        EXPECT_EQ(page->sendCodeButton()->text(), c.toast == sent ? QStringLiteral("59s") : QStringLiteral("Send Code"));
        if (c.toast == sent) {
            EXPECT_FALSE(smsCode(c.phone, SmsSceneEnum::login).isEmpty());
        }
        navigator_->popToRoot();
    }
}

TEST_F(SmsFormPagesTest, TheCountdownRunsFiftyNineSecondsOnItsPageAndIgnoresTapsMeanwhile) {
    openForgetPasswordPage(services());
    auto* page = top<ForgetPasswordPage>();
    ASSERT_NE(page, nullptr);
    page->phoneField()->setText(kMobile);
    page->sendCodeButton()->click();
    ASSERT_TRUE(waitFor([&] { return page->countdown()->isCounting(); }));
    const QString code = smsCode(kMobile, SmsSceneEnum::resetPassword);
    EXPECT_FALSE(code.isEmpty()) << "sent for the reset";
    // The toast of the first request has to go, so that an empty toast after the second tap means
    // something.
    clearToast();
    page->sendCodeButton()->click();
    EXPECT_EQ(toast(), QString()) << "no second request while counting";

    // Ticks are driven by hand to avoid waiting a minute. The count starts at 59, so 58 ticks
    // leave 59 - 58 = 1 and the button reads "1s"; the next tick ends the count and restores the
    // label.
    for (int second = 1; second <= 58; ++second) page->countdown()->tick();
    EXPECT_EQ(page->sendCodeButton()->text(), QStringLiteral("1s"));
    page->countdown()->tick();
    EXPECT_EQ(page->sendCodeButton()->text(), QStringLiteral("Send Code"));
    EXPECT_FALSE(page->countdown()->isCounting());

    // The timer belongs to the page: closing it mid-count leaves nothing ticking.
    page->sendCodeButton()->click();
    ASSERT_TRUE(waitFor([&] { return page->countdown()->isCounting(); }));
    // QPointer turns null when its object is destroyed. The check that it is not null yet comes
    // first, otherwise a timer that was never found would look like one that was deleted.
    const QPointer<QTimer> timer = page->countdown()->findChild<QTimer*>();
    ASSERT_FALSE(timer.isNull());
    navigator_->popToRoot();
    ASSERT_TRUE(settle([&] { return timer.isNull(); }));
}

TEST_F(SmsFormPagesTest, RegistrationChecksOnlyThePasswordAndSignsInBackOnTheFirstScreen) {
    // Puts a screen between the first one and the login page, so that a count of 1 at the end
    // shows that success closes everything above the first screen, not just the two account pages.
    navigator_->push(new QWidget, QStringLiteral("mine"));
    openLoginPage(services());
    top<LoginPage>()->registerButton()->click();
    auto* page = top<RegisterPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(badlyNamedControls(page).isEmpty()) << badlyNamedControls(page).join(u'\n').toStdString();
    page->phoneField()->setText(kNewMobile);
    // A wrong code on purpose: passwords that pass the page's check reach the backend and are
    // refused there, which keeps the page open for the next case.
    page->codeField()->setText(QStringLiteral("000000"));

    // The password must have 6 to 20 characters as typed, and not blanks alone. Six blanks have
    // the right length and still fail, while " 1234 " passes with its blanks counted, though only
    // four characters would remain after trimming.
    const struct Case {
        QString password;
        bool sent;
    } cases[] = {
        {QStringLiteral("12345"), false},
        {QString(21, u'a'), false},
        {QString(6, u' '), false},
        {QStringLiteral("123456"), true},
        {QString(20, u'a'), true},
        {QStringLiteral(" 1234 "), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        clearToast();
        page->passwordField()->setText(c.password);
        page->submitButton()->click();
        if (c.sent) {
            // A wrong code: the backend's message, and the screen keeps its input.
            ASSERT_TRUE(waitForToast(QStringLiteral("the SMS code is wrong or expired"))) << toast().toStdString();
        } else {
            // The page refuses this itself during the click, so the toast is read without waiting.
            EXPECT_EQ(toast(), QStringLiteral("Password must be 6-20 characters"));
        }
        EXPECT_EQ(top<RegisterPage>(), page);
        EXPECT_EQ(page->passwordField()->text(), c.password);
    }

    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);
    page->eyeButton()->click();
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(page->eyeButton()->isChecked());

    page->sendCodeButton()->click();
    // The code can be read only after the send has been answered, and the running countdown is the
    // sign of that.
    ASSERT_TRUE(waitFor([&] { return page->countdown()->isCounting(); }));
    page->codeField()->setText(smsCode(kNewMobile, SmsSceneEnum::login));
    page->passwordField()->setText(QStringLiteral("new-secret"));
    page->submitButton()->click();
    ASSERT_TRUE(waitForToast(QStringLiteral("Registration successful!"))) << toast().toStdString();
    EXPECT_EQ(navigator_->count(), 1) << "back on the first screen";
    EXPECT_TRUE(desk_->account().isLogined());
    EXPECT_EQ(desk_->account().state().account->mobile, kNewMobile);
}

TEST_F(SmsFormPagesTest, AResetLeadsBackToTheSignInScreenAsItWasLeft) {
    openLoginPage(services());
    auto* login = top<LoginPage>();
    login->phoneField()->setText(kMobile);
    // This text is never submitted. It marks the login page, so that the end of the test can tell
    // whether the page was kept or rebuilt.
    login->passwordField()->setText(QStringLiteral("forgotten"));
    login->forgotPasswordButton()->click();
    auto* page = top<ForgetPasswordPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(badlyNamedControls(page).isEmpty()) << badlyNamedControls(page).join(u'\n').toStdString();
    page->phoneField()->setText(kMobile);
    page->codeField()->setText(QStringLiteral("000000"));
    page->passwordField()->setText(QStringLiteral("renewed-1"));
    page->submitButton()->click();
    ASSERT_TRUE(waitForToast(QStringLiteral("the SMS code is wrong or expired"))) << toast().toStdString();
    EXPECT_EQ(top<ForgetPasswordPage>(), page);

    page->sendCodeButton()->click();
    ASSERT_TRUE(waitFor([&] { return page->countdown()->isCounting(); }));
    // Only the code is replaced. Number and new password are still those of the refused attempt,
    // so this submit also relies on the form having kept them.
    page->codeField()->setText(smsCode(kMobile, SmsSceneEnum::resetPassword));
    page->submitButton()->click();
    ASSERT_TRUE(waitForToast(QStringLiteral("Reset done. Please login"))) << toast().toStdString();
    // The toast can show before the reset page has closed, so the return is awaited separately,
    // and by pointer: it must be the login page opened at the start.
    ASSERT_TRUE(settle([&] { return top<LoginPage>() == login; }));
    EXPECT_EQ(login->phoneField()->text(), kMobile);
    EXPECT_EQ(login->passwordField()->text(), QStringLiteral("forgotten"));
    EXPECT_FALSE(desk_->account().isLogined());
    // Asks the backend directly with the new password, after the check that the reset itself
    // signed nobody in.
    EXPECT_TRUE(await(desk_->accountApi().login(kMobile, QStringLiteral("renewed-1"))).isSuccess()) << "the new password holds";
}

TEST_F(SmsFormPagesTest, HelpForAMissingCodeCopiesTheGroupNumber) {
    openRegisterPage(services());
    auto* page = top<RegisterPage>();
    page->cantReceiveCodeButton()->click();
    // The dialog is a child of the page and exists as soon as the click returns, so it can be
    // looked up at once.
    auto* dialog = page->findChild<CantReceiveCodeDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->textLabel()->text(), QStringLiteral("Join QQ group for support: 55501234"));
    EXPECT_TRUE(badlyNamedControls(dialog).isEmpty()) << badlyNamedControls(dialog).join(u'\n').toStdString();
    dialog->copyButton()->click();
    EXPECT_EQ(copied_, QStringList{QStringLiteral("55501234")});
    EXPECT_EQ(toast(), QStringLiteral("Copied"));
    // Copying also closes the dialog. It has to be gone before the next part, where findChild
    // could otherwise return this old one.
    ASSERT_TRUE(settle([&] { return page->findChild<CantReceiveCodeDialog*>() == nullptr; }));

    bool closed = false;
    // Calls the handler directly, because a click on the button gives the test no future to watch.
    // Closing without copying must complete that future too.
    handleCantReceiveCode(page, services()).then(window_.get(), [&closed](Status) { closed = true; });
    page->findChild<CantReceiveCodeDialog*>()->closeButton()->click();
    ASSERT_TRUE(settle([&] { return closed; }));
    // Still the single entry from the copy button: closing the dialog copies nothing.
    EXPECT_EQ(copied_.size(), 1);
}

}  // namespace
}  // namespace qm::test
