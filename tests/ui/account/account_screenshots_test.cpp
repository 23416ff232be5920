// Pictures of the account screens for a person to look at, at the smallest window size, in English
// and Arabic. Runs only when QM_SCREENSHOT_DIR names the folder to write them to
// (scripts/shell-screenshots.sh runs it under Xvfb); otherwise skipped.
#include "account_screens_fixture.h"

#include "core/i18n/app_locale.h"
#include "core/i18n/locale_settings.h"
#include "support/event_loop.h"
#include "ui/account/account_navigation.h"
#include "ui/account/delete_user_dialog.h"
#include "ui/account/login_page.h"
#include "ui/account/register_page.h"
#include "ui/account/user_info_page.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace qm::test {
namespace {

// folder_ has two uses: it is where the pictures go, and being non-empty it tells TearDown that
// the base fixture was set up.
class AccountScreenshots : public AccountScreensTest {
protected:
    void SetUp() override {
        folder_ = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        // GTEST_SKIP returns from SetUp at once, so the base fixture is not started and no device
        // or window exists.
        if (folder_.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
        AccountScreensTest::SetUp();
        QDir().mkpath(folder_);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip in SetUp, so the base part runs only if its
        // SetUp was reached.
        if (!folder_.isEmpty()) AccountScreensTest::TearDown();
    }
    void save(QWidget& widget, const QString& name) {
        // The condition never holds, so events are processed until the limit runs out, which gives
        // layouts and animations time to finish before the grab.
        processEventsUntil([] { return false; }, 400);
        EXPECT_TRUE(widget.grab().save(folder_ + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
    }

    QString folder_;
};

TEST_F(AccountScreenshots, SignInRegistrationAndProfileInBothDirections) {
    LocaleSettings& locales = LocaleSettings::instance();
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        // Language and direction are set before a page opens, so each page is built under the ones
        // it is pictured in.
        locales.setLocale(locale);
        QApplication::setLayoutDirection(locale == AppLocale::ar ? Qt::RightToLeft : Qt::LeftToRight);
        const QString tag = languageTag(locale);
        openLoginPage(services());
        top<LoginPage>()->phoneField()->setText(kMobile);
        save(*window_, QStringLiteral("account-login-%1-400x500").arg(tag));
        // Opened above the sign-in page; the popToRoot below removes both.
        openRegisterPage(services());
        top<RegisterPage>()->sendCodeButton()->setFocus();
        save(*window_, QStringLiteral("account-register-%1-400x500").arg(tag));
        navigator_->popToRoot();
        // The device stays signed in after the English round, so the Arabic round skips this step.
        if (!desk_->account().isLogined()) {
            ASSERT_TRUE(signIn(*desk_).isSuccess());
        }
        openUserInfoPage(services());
        save(*window_, QStringLiteral("account-profile-%1-400x500").arg(tag));
        top<UserInfoPage>()->deleteAccountButton()->click();
        auto* dialog = top<UserInfoPage>()->findChild<DeleteUserDialog*>();
        ASSERT_NE(dialog, nullptr);
        // The dialog is grabbed by itself and not through window_, so this picture has its own
        // size and no 400x500 in its name.
        save(*dialog, QStringLiteral("account-delete-%1").arg(tag));
        // Rejecting leaves the account in place, and the Arabic round needs it for its own profile
        // picture.
        dialog->reject();
        navigator_->popToRoot();
    }
    // Both settings are global to the process and would carry over into later tests.
    locales.setLocale(AppLocale::en);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace
}  // namespace qm::test
