// The home header: who is signed in, where the name and avatar lead, the pending-files counter
// and the "more" menu.
#include "ui/connections/pc_home_header.h"

#include "connections_fixture.h"
#include "core/i18n/locale_settings.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "support/contrast.h"
#include "support/event_loop.h"
#include "support/theme_language_shots.h"
#include "ui/connections/elided_button.h"
#include "ui/connections/home_menus.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Builds the home header with recording callbacks, drives its buttons and the notifiers it
// watches, and compares texts, visibility and the pages asked for. Opened turns each navigation
// callback into a word appended to one list, so a test sees both the target and the order of the
// clicks. Its callbacks point back at the Opened object, which therefore has to outlive the
// header; the tests declare it first. User state and pending files are handed in as pointers that
// may be null, for a header without that source. The last test checks the menu lists and their
// lookups without a header.
struct Opened {
    QStringList pages;
    HomeHeaderServices services(const UserStateNotifier* user, const Notifier<std::vector<CrossFile>>* files) {
        HomeHeaderServices s;
        s.user = user;
        s.pendingFiles = files;
        s.openMine = [this] { pages << QStringLiteral("mine"); };
        s.openLogin = [this] { pages << QStringLiteral("login"); };
        s.openPendingFiles = [this] { pages << QStringLiteral("pending"); };
        return s;
    }
};

TEST(PCHomeHeader, SignedOutShowsNotLoggedInAndLeadsToSignIn) {
    test::FakeUser user;
    Opened opened;
    // The first two arguments are the refresh and QR actions, the fourth receives the chosen menu
    // text. They can stay empty because this test presses none of those controls.
    PCHomeHeader header({}, {}, HomeMenus::desktopMenus(), {}, opened.services(&user, nullptr));
    header.show();

    EXPECT_EQ(header.nameButton()->text(), QStringLiteral("Not logged in"));
    EXPECT_FALSE(header.userIdLabel()->isVisible());
    EXPECT_EQ(header.height(), PCHomeHeader::kHeight);
    // Both clicks write to the same list, so its order tells which button led where: the name goes
    // to sign-in while nobody is signed in, the avatar goes to "mine" even then.
    header.nameButton()->click();
    header.avatarButton()->click();
    EXPECT_EQ(opened.pages, (QStringList{QStringLiteral("login"), QStringLiteral("mine")}));

    // Without an account layer at all the header reads the same.
    PCHomeHeader bare({}, {}, {}, {}, HomeHeaderServices{});
    EXPECT_EQ(bare.nameButton()->text(), QStringLiteral("Not logged in"));
}

// "Not logged in" reads in either theme, also when the theme changes
// while the header is shown.
TEST(PCHomeHeader, SignedOutReadsInEveryTheme) {
    test::FakeUser user;
    Opened opened;
    test::inEveryTheme(
        [&] {
            // The empty callbacks are spelled out with their types because make_unique forwards
            // its arguments and cannot deduce a type from a bare {}.
            auto header = std::make_unique<PCHomeHeader>(std::function<void()>{}, std::function<void()>{}, HomeMenus::desktopMenus(),
                                                         std::function<void(const QString&)>{}, opened.services(&user, nullptr));
            header->resize(400, PCHomeHeader::kHeight);
            return std::unique_ptr<QWidget>(std::move(header));
        },
        [](QWidget& header, const QString& theme) {
            // The condition never holds, so this just keeps events running until the limit is used
            // up, which lets a theme change reach the widgets before they are examined.
            test::processEventsUntil([] { return false; }, 30);
            // The avatar is a picture, not an icon in one ink: only the texts count here.
            const QStringList faint = test::faintControls(header).filter(QStringLiteral(" text ("));
            EXPECT_EQ(faint, QStringList()) << theme.toStdString();
        });
}

// The header shown in one theme and switched to the other while open, in English and Arabic:
// "Not logged in" is drawn in the window's language and reads on the new theme at once.
TEST(HomeHeaderScreenshots, NotLoggedInReadsRightAfterASwitchOfThemeInEveryLanguage) {
    test::FakeUser user;
    Opened opened;
    test::inEveryThemeAndLanguage([&](const test::ThemeLanguage& shot) {
        // Starts in the opposite theme: a dark shot is first shown light and then switched at the
        // second applyBrightness. A header built directly in the final theme would not show
        // whether it recolours itself.
        test::applyBrightness(shot.dark() ? Brightness::light : Brightness::dark);
        PCHomeHeader header({}, {}, HomeMenus::desktopMenus(), {}, opened.services(&user, nullptr));
        header.resize(480, PCHomeHeader::kHeight);
        header.show();
        test::settleForPicture();
        test::applyBrightness(shot.brightness);
        test::settleForPicture();
        test::keepPicture(header.grab().toImage(), QStringLiteral("home-header-switched-to-") + shot.tag());
        // The expected words come from a Strings object made for the shot's own locale, so the
        // check does not depend on which language the header picked.
        EXPECT_EQ(header.nameButton()->text(), Strings(shot.locale).general.notLoggedIn());
        EXPECT_EQ(header.layoutDirection(), shot.locale == AppLocale::ar ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(test::faintControls(header).filter(QStringLiteral(" text (")), QStringList());
    });
}

TEST(PCHomeHeader, TheUsersPictureSitsInTheAvatarButtonWhichKeepsTheClickAndTheName) {
    test::FakeUser user;
    Opened opened;
    HomeHeaderServices services = opened.services(&user, nullptr);
    QWidget* picture = nullptr;
    // The header supplies the size and the parent. The label belongs to that parent, so the raw
    // pointer kept here is good only while the header lives.
    services.userHeadImage = [&picture](int size, QWidget* parent) {
        picture = new QLabel(parent);
        picture->setObjectName(QStringLiteral("userPicture"));
        picture->setFixedSize(size, size);
        return picture;
    };
    PCHomeHeader header({}, {}, HomeMenus::desktopMenus(), {}, services);
    header.show();
    // Stops the test here if the header never asked for a picture, since the next lines use the
    // pointer.
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->parentWidget(), header.avatarButton());
    EXPECT_TRUE(header.avatarButton()->icon().isNull()) << "no second picture under it";
    EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a click on it reaches the button";
    // The button has neither text from the picture nor an icon of its own, so a screen reader
    // depends on this name being set.
    EXPECT_FALSE(header.avatarButton()->accessibleName().isEmpty());
    header.avatarButton()->click();
    EXPECT_EQ(opened.pages, QStringList{QStringLiteral("mine")});
}

// The user changes only after the header is shown, so each new text has to arrive through the
// notifier and not from construction.
TEST(PCHomeHeader, SignedInShowsTheNicknameAndUserIdAndFollowsChanges) {
    test::FakeUser user;
    Opened opened;
    PCHomeHeader header({}, {}, {}, {}, opened.services(&user, nullptr));
    header.show();

    user.signIn(QStringLiteral("Ada"), 42);
    EXPECT_EQ(header.nameButton()->text(), QStringLiteral("Ada"));
    EXPECT_TRUE(header.userIdLabel()->isVisible());
    EXPECT_EQ(header.userIdLabel()->text(), QStringLiteral("@42"));
    // The same button that leads to sign-in for a signed-out user leads to "mine" now, so its
    // target is chosen by the state at the time of the click.
    header.nameButton()->click();
    EXPECT_EQ(opened.pages, QStringList{QStringLiteral("mine")});

    // An empty nickname with an id still counts as signed in: the placeholder differs from "Not
    // logged in".
    user.signIn(QString(), 42);
    EXPECT_EQ(header.nameButton()->text(), QStringLiteral("Nickname not set"));

    // A default UserState means signed out, which must bring back the first text and hide the id
    // label again.
    user.setState(UserState{});
    EXPECT_EQ(header.nameButton()->text(), QStringLiteral("Not logged in"));
    EXPECT_FALSE(header.userIdLabel()->isVisible());
}

TEST(PCHomeHeader, PendingFilesCounterFollowsTheListAndOpensIt) {
    Notifier<std::vector<CrossFile>> files;
    Opened opened;
    PCHomeHeader header({}, {}, {}, {}, opened.services(nullptr, &files));

    // The notifier starts with an empty list, so the counter reads "0" instead of being blank.
    EXPECT_EQ(header.pendingFilesButton()->text(), QStringLiteral("0"));
    EXPECT_FALSE(header.pendingFilesHighlighted());
    CrossFile file;
    file.name = QStringLiteral("a.txt");
    file.path = QStringLiteral("/tmp/a.txt");
    // The same file is listed twice on purpose: the counter shows the length of the list, 2, and
    // does not merge equal entries.
    files.setState({file, file});
    EXPECT_EQ(header.pendingFilesButton()->text(), QStringLiteral("2"));
    EXPECT_TRUE(header.pendingFilesHighlighted());
    // Going from two files back to none checks that the highlight is also taken away, not only
    // switched on.
    files.setState({});
    EXPECT_FALSE(header.pendingFilesHighlighted());

    // The list is empty at this point, and the button must still open it.
    header.pendingFilesButton()->click();
    EXPECT_EQ(opened.pages, QStringList{QStringLiteral("pending")});
}

TEST(PCHomeHeader, ButtonsCallTheTabsActionsAndTheMenuHandsOverTheChosenText) {
    QStringList calls;
    // The three callbacks share one list, so the final comparison covers the order of the calls as
    // well as their number.
    PCHomeHeader header([&calls] { calls << QStringLiteral("refresh"); }, [&calls] { calls << QStringLiteral("qr"); },
                        HomeMenus::desktopMenus(), [&calls](const QString& text) { calls << text; }, HomeHeaderServices{});
    EXPECT_EQ(header.refreshButton()->toolTip(), QStringLiteral("Refresh connection status"));
    EXPECT_EQ(header.qrButton()->toolTip(), QStringLiteral("Scan to connect on the LAN"));
    EXPECT_EQ(header.moreButton()->toolTip(), QStringLiteral("More actions"));
    header.refreshButton()->click();
    header.qrButton()->click();

    // The caller owns the menu that buildMenu returns. Its actions can be read and triggered
    // directly, with no popup on the screen.
    const std::unique_ptr<QMenu> menu = header.buildMenu();
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Manual Connect"), QStringLiteral("Troubleshoot"),
                                  QStringLiteral("Add cloud drive"), QStringLiteral("Instructions"),
                                  QStringLiteral("Download Clients")}));
    // Index 3 is the fourth entry, "Instructions". The callback receives that text itself, not an
    // index, which is why it ends up in the list after "refresh" and "qr".
    menu->actions().at(3)->trigger();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("refresh"), QStringLiteral("qr"), QStringLiteral("Instructions")}));
}

// The header's tips follow a change of language as its names do.
TEST(PCHomeHeader, TooltipsFollowAChangeOfLanguage) {
    // The settings are one shared instance, so a locale set here would stay in force for later
    // tests unless it is put back.
    LocaleSettings& locales = LocaleSettings::instance();
    const TranslationProvider provider(locales);
    PCHomeHeader header({}, {}, HomeMenus::desktopMenus(), {}, HomeHeaderServices{});
    // The language changes after the header was built, so the tips have to be set anew; tips set
    // only in the constructor would still be in the old language.
    locales.setLocale(AppLocale::ruRu);
    const Strings russian(AppLocale::ruRu);
    EXPECT_EQ(header.refreshButton()->toolTip(), russian.general.refreshConnectionStatus());
    EXPECT_EQ(header.qrButton()->toolTip(), russian.homeScreens.scanOnLan());
    EXPECT_EQ(header.moreButton()->toolTip(), russian.homeScreens.moreActions());
    // Back to English, which the literal texts in the other tests expect. The checks above are
    // EXPECTs, so this line is reached even when one of them fails.
    locales.setLocale(AppLocale::en);
}

TEST(HomeMenus, DesktopHasFiveEntriesWithoutScanningMobileSixScanningFirst) {
    EXPECT_EQ(HomeMenus::desktopMenus().size(), 5);
    EXPECT_FALSE(HomeMenus::desktopMenus().contains(QStringLiteral("Scan Connect")));
    // The mobile list is not the desktop list with scanning put in front: "Add cloud drive" comes
    // before "Troubleshoot" here and after it on the desktop. The whole list is compared so that
    // the order counts.
    EXPECT_EQ(HomeMenus::mobileMenus(),
              (QStringList{QStringLiteral("Scan Connect"), QStringLiteral("Manual Connect"),
                           QStringLiteral("Add cloud drive"), QStringLiteral("Troubleshoot"),
                           QStringLiteral("Instructions"), QStringLiteral("Download Clients")}));
    EXPECT_EQ(HomeMenus::fromText(QStringLiteral("Manual Connect")), HomeMenu::input);
    // An unknown text gives no entry at all, so callers have to handle the empty optional.
    EXPECT_EQ(HomeMenus::fromText(QStringLiteral("Something else")), std::nullopt);
    // The look of an unknown text falls back to the plus icon and to the colour the caller passed
    // in, so lookOf always has something to draw here.
    EXPECT_EQ(HomeMenus::lookOf(QStringLiteral("Something else"), Qt::red).icon, IconKind::plus);
    EXPECT_EQ(HomeMenus::lookOf(QStringLiteral("Something else"), Qt::red).accent, QColor(Qt::red));
}

}  // namespace
}  // namespace qm
