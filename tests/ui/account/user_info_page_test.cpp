// The profile against the stand-in: what it shows, the nickname and avatar changes, sign-out and
// the account deletion.
#include "account_screens_fixture.h"

#include "core/i18n/app_locale.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translations.h"
#include "core/settings/persistence_service.h"
#include "support/accessibility_check.h"
#include "ui/account/account_navigation.h"
#include "ui/account/change_nick_name_page.h"
#include "ui/account/delete_user_dialog.h"
#include "ui/account/user_info_page.h"
#include "ui/views/card.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace qm::test {
namespace {

// Exercises the profile page with a signed-in user: its display, the nickname and avatar changes,
// signing out and deleting the account. SetUp signs in before it opens the page and puts another
// screen beneath it, so tests can tell a return to the first screen from a single step back.
// Changes are made either through the page or directly through the backend's client, and are then
// read from the account state that the page also follows. Tests that need a fresh page or other
// services open their own and fetch it with top.
class UserInfoPageTest : public AccountScreensTest {
protected:
    void SetUp() override {
        AccountScreensTest::SetUp();
        ASSERT_TRUE(signIn(*desk_).isSuccess());
        navigator_->push(new QWidget, QStringLiteral("mine"));
        openUserInfoPage(services());
        page_ = top<UserInfoPage>();
        ASSERT_NE(page_, nullptr);
    }
    // Reads through the account without checking that there is one, so it may be called only while
    // signed in.
    QString nickname() const { return desk_->account().state().account->nickname; }

    // Not owned here. It is the page SetUp opened, which popToRoot closes, so a test that pops to
    // the root must fetch a new page instead of using this.
    UserInfoPage* page_ = nullptr;
};

TEST_F(UserInfoPageTest, ShowsTheUserAndNothingOnceSignedOutElsewhere) {
    EXPECT_TRUE(badlyNamedControls(page_).isEmpty()) << badlyNamedControls(page_).join(u'\n').toStdString();
    EXPECT_TRUE(page_->profile()->isVisible());
    EXPECT_EQ(page_->userIdLabel()->text(), u'@' + QString::number(desk_->account().getUserId()));
    EXPECT_FALSE(page_->nicknameLabel()->isVisible()) << "no second line for an empty nickname";
    // The change bypasses the page. The label is checked right after the answer, so the page has
    // to follow the account state without being reopened.
    ASSERT_TRUE(await(desk_->api().updateUser(QStringLiteral("Moss"), std::nullopt)).isSuccess());
    EXPECT_EQ(page_->nicknameLabel()->text(), QStringLiteral("Moss"));
    EXPECT_TRUE(page_->nicknameLabel()->isVisible());

    // Ends the session without the page's own button; the page must hide the profile by itself.
    ASSERT_TRUE(await(desk_->account().logout()).ok());
    EXPECT_FALSE(page_->profile()->isVisible());
}

TEST_F(UserInfoPageTest, ANicknameIsTrimmedAndOnlyAChangedOneIsSent) {
    ASSERT_TRUE(await(desk_->api().updateUser(QStringLiteral("Moss"), std::nullopt)).isSuccess());
    // Each case builds on the nickname the one before it left: "Moss" stays, becomes "Quill
    // moss", then becomes empty. Only the ends are trimmed, so the two blanks inside "Quill  moss"
    // survive.
    const struct Case {
        QString typed;
        QString stored;  // the nickname afterwards
        bool sent;
    } cases[] = {
        {QStringLiteral("  Moss "), QStringLiteral("Moss"), false},
        {QStringLiteral(" Quill  moss "), QStringLiteral("Quill  moss"), true},
        {QStringLiteral("   "), QString(), true},  // blanks only: the empty name, the backend's to judge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Every pass ends on the first screen, so the profile is opened anew for each case.
        openUserInfoPage(services());
        top<UserInfoPage>()->nicknameRow()->activate();
        auto* page = top<ChangeNickNamePage>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->field()->text(), nickname());
        clearToast();
        page->field()->setText(c.typed);
        page->saveButton()->click();
        if (c.sent) {
            ASSERT_TRUE(waitForToast(QStringLiteral("Nickname saved!"))) << toast().toStdString();
            ASSERT_TRUE(settle([&] { return top<UserInfoPage>() != nullptr; })) << "back on the profile";
        } else {
            // With nothing to send the page leaves during the click and goes past the profile to
            // the first screen, whereas a saved change returns to the profile.
            EXPECT_EQ(navigator_->count(), 1) << "straight back to the first screen";
            EXPECT_EQ(toast(), QString());
        }
        EXPECT_EQ(nickname(), c.stored);
        navigator_->popToRoot();
    }
}

TEST_F(UserInfoPageTest, AnAvatarIsUploadedAndShownAndAFailureIsTold) {
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("me.png"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/assets/img/logined.png"), picture));
    // The picker hands these out in order: first a file that does not exist, then a real picture,
    // and once the list is empty nullopt, which stands for a cancelled choice.
    QStringList picked{folder.filePath(QStringLiteral("missing.png")), picture};
    AccountScreenServices withPicker = services();
    withPicker.pickAvatarFile = [&picked](QWidget*) -> std::optional<QString> {
        if (picked.isEmpty()) return std::nullopt;
        return picked.takeFirst();
    };
    openUserInfoPage(withPicker);
    auto* page = top<UserInfoPage>();
    auto* avatar = page->avatarRow()->findChild<UserHeadImage*>();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->shown(), UserHeadImage::Picture::logined);

    page->avatarRow()->activate();
    // Only the start of the message is compared, as the reason for the failure follows it.
    ASSERT_TRUE(waitFor([&] { return toast().startsWith(QStringLiteral("Avatar upload failed: ")); })) << toast().toStdString();
    EXPECT_TRUE(desk_->account().state().account->avatar.isEmpty());

    page->avatarRow()->activate();
    ASSERT_TRUE(waitForToast(QStringLiteral("Avatar updated!"))) << toast().toStdString();
    EXPECT_FALSE(desk_->account().state().account->avatar.isEmpty());
    // The toast reports the upload, not the display, so the switch from the default picture to the
    // user's is awaited on its own.
    ASSERT_TRUE(waitFor([&] { return avatar->shown() == UserHeadImage::Picture::avatar; }));

    clearToast();
    page->avatarRow()->activate();  // cancelled: nothing happens
    EXPECT_EQ(toast(), QString());
}

TEST_F(UserInfoPageTest, SignOutEndsTheSessionAndLeadsToTheFirstScreen) {
    page_->logoutButton()->click();
    ASSERT_TRUE(waitFor([&] { return !desk_->account().isLogined(); }));
    // The session can end before the screens have closed, so the navigator gets its own wait.
    ASSERT_TRUE(settle([&] { return navigator_->count() == 1; }));
    EXPECT_FALSE(desk_->accountStore().getToken().has_value());
}

TEST_F(UserInfoPageTest, DeletionWantsTheExactPhraseOfTheLanguageShown) {
    page_->deleteAccountButton()->click();
    auto* dialog = page_->findChild<DeleteUserDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The phrase says what it does: it deletes the account, it does not sign out.
    EXPECT_TRUE(dialog->phraseLabel()->text().contains(QStringLiteral("Delete my account")));
    EXPECT_FALSE(dialog->phraseLabel()->text().contains(QStringLiteral("Logout")));
    EXPECT_TRUE(badlyNamedControls(dialog).isEmpty()) << badlyNamedControls(dialog).join(u'\n').toStdString();

    // The locale is shared by the whole process, so the test has to put English back before it
    // goes on.
    LocaleSettings& locales = LocaleSettings::instance();
    // The comparison is exact: a trailing blank or a lower-case first letter is enough to refuse.
    // The last case types the very text that succeeds further down and fails only because the
    // language has changed while the dialog is open.
    const struct Case {
        QString typed;
        AppLocale locale;
    } refused[] = {
        {QStringLiteral("Delete my account "), AppLocale::en},
        {QStringLiteral("delete my account"), AppLocale::en},
        {QStringLiteral("Confirm Logout"), AppLocale::en},  // the old phrase
        {QStringLiteral("Delete my account"), AppLocale::zhCn},  // the English phrase in a Chinese window
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.typed.toStdString());
        locales.setLocale(c.locale);
        clearToast();
        dialog->field()->setText(c.typed);
        dialog->confirmButton()->click();
        // t() is read after the locale was set, so the expected text is in the language of the
        // case, Chinese for the last one.
        EXPECT_EQ(toast(), t().general.verificationFailed());
        EXPECT_TRUE(dialog->isVisible());
    }
    locales.setLocale(AppLocale::en);
    EXPECT_TRUE(desk_->account().isLogined());

    // The same dialog, after four refusals, must still accept the right phrase.
    dialog->field()->setText(QStringLiteral("Delete my account"));
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitForToast(QStringLiteral("Logged out"))) << toast().toStdString();
    ASSERT_TRUE(settle([&] { return navigator_->count() == 1; }));
    EXPECT_FALSE(desk_->account().isLogined());
    // Being signed out would not prove a deletion; the refusal of the former number and password
    // does.
    EXPECT_FALSE(await(desk_->accountApi().login(kMobile, kPassword)).isSuccess()) << "the account is gone";
}

TEST_F(UserInfoPageTest, CancellingTheDeletionKeepsTheAccount) {
    page_->deleteAccountButton()->click();
    auto* dialog = page_->findChild<DeleteUserDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The phrase is right, so nothing but the cancel button stands between this input and the
    // deletion.
    dialog->field()->setText(QStringLiteral("Delete my account"));
    dialog->cancelButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(desk_->account().isLogined());
}

}  // namespace
}  // namespace qm::test
