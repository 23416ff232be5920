// The two alerts of the account state and where their buttons lead.
#include "account_screens_fixture.h"

#include "support/accessibility_check.h"
#include "ui/account/account_alerts.h"
#include "ui/account/login_page.h"

#include <QPushButton>

namespace qm::test {
namespace {

using AccountAlertsTest = AccountScreensTest;

// The texts keep the order of findChildren, so comparing with a list checks the order and number
// of the buttons as well as their wording.
QStringList buttonTexts(const QWidget* alert) {
    QStringList texts;
    for (const QPushButton* button : alert->findChildren<QPushButton*>()) texts << button->text();
    return texts;
}

// The whole text must match, including any '&' that marks a shortcut.
QPushButton* button(const QWidget* alert, const QString& text) {
    for (QPushButton* candidate : alert->findChildren<QPushButton*>()) {
        if (candidate->text() == text) return candidate;
    }
    return nullptr;
}

TEST_F(AccountAlertsTest, TheExpiredAlertHasOneButtonAndCompletesWhenClosed) {
    bool closed = false;
    // The result arrives through a continuation tied to window_, so the test waits with settle
    // instead of reading closed right after the click.
    loginExpiredAlert(window_.get()).then(window_.get(), [&closed](Status) { closed = true; });
    auto* alert = window_->findChild<AccountAlert*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Login expired"));
    EXPECT_EQ(buttonTexts(alert), QStringList{QStringLiteral("Got it")});
    EXPECT_TRUE(badlyNamedControls(alert).isEmpty()) << badlyNamedControls(alert).join(u'\n').toStdString();
    button(alert, QStringLiteral("Got it"))->click();
    ASSERT_TRUE(settle([&] { return closed; }));
    // The one entry left is the root page from SetUp.
    EXPECT_EQ(navigator_->count(), 1) << "only the alert closed";
}

TEST_F(AccountAlertsTest, ReLoginFromTheKickOffAlertOpensTheSignInScreenAboveTheOpenOne) {
    // Both buttons go through the same steps; "Got it" shows that closing the alert alone leaves
    // the open screen on top.
    for (const QString& choice : {QStringLiteral("Got it"), QStringLiteral("Re-login")}) {
        SCOPED_TRACE(choice.toStdString());
        // Stands for the screen the user had open when the alert came.
        auto* under = new QWidget;
        navigator_->push(under, QStringLiteral("chat"));
        bool closed = false;
        showDeviceKickOffAlert(window_.get(), services()).then(window_.get(), [&closed](Status) { closed = true; });
        auto* alert = window_->findChild<AccountAlert*>();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->windowTitle(), QStringLiteral("Device kicked"));
        EXPECT_EQ(buttonTexts(alert), (QStringList{QStringLiteral("Got it"), QStringLiteral("Re-login")}));
        button(alert, choice)->click();
        // Waiting for closed alone would not do: an alert still awaiting deletion could be the one
        // findChild returns in the next round. settle delivers the deferred deletions.
        ASSERT_TRUE(settle([&] { return closed && window_->findChild<AccountAlert*>() == nullptr; }));
        if (choice == QStringLiteral("Re-login")) {
            ASSERT_NE(top<LoginPage>(), nullptr);
            // A single pop has to uncover the earlier screen, which shows that the sign-in page
            // was put above it and did not replace it.
            navigator_->pop();
        }
        // Asking for an ancestor also works when the navigator wraps the pushed widget in one of
        // its own.
        EXPECT_TRUE(navigator_->currentWidget()->isAncestorOf(under));
        navigator_->popToRoot();
    }
}

}  // namespace
}  // namespace qm::test
