// The sign-in screen against the stand-in: what it sends, what it shows, where it leads.
#include "account_screens_fixture.h"

#include "support/accessibility_check.h"
#include "ui/account/account_navigation.h"
#include "ui/account/forget_password_page.h"
#include "ui/account/login_page.h"
#include "ui/account/register_page.h"

#include <QLineEdit>
#include <QPushButton>

namespace qm::test {
namespace {

using LoginPageTest = AccountScreensTest;

// Drives the sign-in screen through its own fields and buttons, then checks the toast, the
// navigator and the account state. A test opens the page with openLoginPage, takes it from the top
// of the navigator and clicks. The future returned by opening completes when the page closes,
// whether by a sign-in or by being popped, and the tests wait on it. Refusals are compared with
// the backend's own answer to the same fields, so no message text is fixed here.
TEST_F(LoginPageTest, SendsTheFieldsAsTypedAndShowsTheBackendsRefusal) {
    const struct Case {
        QString phone;
        QString password;
    } cases[] = {
        {QString(), QString()},  // nothing is checked before the backend
        {kMobile, QStringLiteral("wrong-pass")},
        {kMobile + u' ', kPassword},  // the blank goes along, so this is another number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone.toStdString() + "/" + c.password.toStdString());
        // What the backend answers these fields, asked directly.
        const Resp expected = await(desk_->accountApi().login(c.phone, c.password));
        ASSERT_FALSE(expected.isSuccess());
        // The loop waits for this text as a toast, so an empty message would leave nothing to
        // recognise.
        ASSERT_FALSE(expected.msg.isEmpty());
        // A toast left by the previous case could satisfy the wait below before this case has been
        // answered.
        clearToast();
        bool closed = false;
        openLoginPage(services()).then(window_.get(), [&closed](Status) { closed = true; });
        auto* page = top<LoginPage>();
        ASSERT_NE(page, nullptr);
        page->phoneField()->setText(c.phone);
        page->passwordField()->setText(c.password);
        page->loginButton()->click();
        ASSERT_TRUE(waitForToast(expected.msg)) << toast().toStdString();
        EXPECT_EQ(top<LoginPage>(), page) << "the screen stays with its input";
        EXPECT_EQ(page->phoneField()->text(), c.phone);
        EXPECT_FALSE(desk_->account().isLogined());
        navigator_->popToRoot();
        // The continuation writes to a local of this pass, so the pass may end only after it has
        // run.
        ASSERT_TRUE(settle([&] { return closed; }));
    }
}

TEST_F(LoginPageTest, SignsInAndClosesBackToWhereItWasOpened) {
    auto* under = new QWidget;
    navigator_->push(under, QStringLiteral("under"));
    bool closed = false;
    openLoginPage(services()).then(window_.get(), [&closed](Status) { closed = true; });
    auto* page = top<LoginPage>();
    ASSERT_NE(page, nullptr);
    page->phoneField()->setText(kMobile);
    page->passwordField()->setText(kPassword);
    page->loginButton()->click();
    ASSERT_TRUE(settle([&] { return closed; }));
    EXPECT_TRUE(desk_->account().isLogined());
    EXPECT_EQ(desk_->account().state().account->mobile, kMobile);
    // The pushed widget sits inside the navigator's current widget, hence the test by ancestry and
    // not by equality.
    EXPECT_TRUE(navigator_->currentWidget()->isAncestorOf(under));
}

TEST_F(LoginPageTest, LeadsToRegistrationAndPasswordResetAndIsReachableByKeyboard) {
    openLoginPage(services());
    auto* page = top<LoginPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(badlyNamedControls(page).isEmpty()) << badlyNamedControls(page).join(u'\n').toStdString();
    EXPECT_EQ(page->loginButton()->text(), QStringLiteral("Login"));
    EXPECT_EQ(page->phoneField()->placeholderText(), QStringLiteral("Enter phone number"));
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);

    page->forgotPasswordButton()->click();
    ASSERT_NE(top<ForgetPasswordPage>(), nullptr);
    navigator_->back();
    // Going back must uncover the same page object, not a new one, because the next click goes
    // through the old pointer.
    ASSERT_EQ(top<LoginPage>(), page);
    page->registerButton()->click();
    ASSERT_NE(top<RegisterPage>(), nullptr);
}

}  // namespace
}  // namespace qm::test
