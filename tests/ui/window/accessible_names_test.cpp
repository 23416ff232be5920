// The desktop window's screens as the program puts them together over its container, walked
// through the accessibility tree and along the keyboard's focus chain: every control a keyboard
// reaches is named in words of the window's language, never left unnamed or called by a program
// identifier.
#include "app/connections_setup.h"
#include "app/file_manager_setup.h"
#include "app/sending_screens_setup.h"
#include "app/settings_setup.h"
#include "support/accessibility_check.h"
#include "support/qt_print.h"
#include "ui/clipboard/clipboard_home_pages.h"
#include "ui/connections/connections_fixture.h"
#include "ui/connections/connections_home_pages.h"
#include "ui/connections/connections_tab.h"
#include "ui/connections/pc_home_header.h"
#include "ui/dialogs/connect_dialogs.h"
#include "ui/preview/preview_navigation.h"
#include "ui/filemanager/file_manager_home_pages.h"
#include "ui/sending/sending_navigation.h"
#include "ui/settings/settings_home_pages.h"
#include "ui/shell/home_tab.h"
#include "ui/shell/pc_home_page.h"
#include "ui/shell/pc_navigation.h"
#include "ui/shell/shell_navigator.h"
#include "ui/transfer/cancel_session_dialog.h"
#include "ui/window/window_dimensions_controller.h"

#include <QFile>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Whether a widget of the class `className` is shown in `root` (or is `root`).
bool showsA(const QWidget* root, const char* className) {
    // The class name is compared with its namespace, as in "qm::ClipboardTab", and a subclass
    // counts too. The root is accepted whether or not it is visible; the caller checks that on its
    // own.
    if (root->inherits(className)) return true;
    const QList<QWidget*> inside = root->findChildren<QWidget*>();
    // Visibility matters here because a widget can exist as a hidden child of the window, and
    // finding it would not prove that its screen came up.
    return std::any_of(inside.begin(), inside.end(), [&](const QWidget* each) { return each->inherits(className) && each->isVisible(); });
}

// Puts the real window together over the fixture's container, with the connection and settings
// screens wired to it as callbacks. The window needs both screen sets to exist first, while they
// need the window's navigator, so each side reaches the other through functions called later
// rather than through stored pointers.
class AccessibleNamesTest : public test::ConnectionsFixture {
protected:
    void SetUp() override {
        ConnectionsFixture::SetUp();
        if (HasFatalFailure()) return;
        // Looks home_ up at the time of the call, since the window is built only at the end of
        // this method. Until then, and while the window is being destroyed, the answer is null.
        const auto navigator = [this]() -> ShellNavigator* { return home_ ? home_->navigator() : nullptr; };
        connections_ = std::make_unique<ConnectionsSetup>(*container_, pcUIState, navigator, [](const QString&) {});
        settings_ = std::make_unique<SettingsScreens>(*container_, navigator);
        connections_->setOpenPendingFiles([this] { openOutbox(); });
        connections_->setOpenMine([this] { settings_->openMine(); });
        connections_->setOpenTroubleshoot([this] { settings_->openTroubleshoot(); });

        DesktopShellServices shell;
        shell.pendingSendList = container_->pendingSendList();
        // The page sets are nested, each owning the next: connections, file manager, clipboard,
        // settings and last the placeholders. Each of the first four gets its services through a
        // function that reads the fixture's members, so those members have to outlive the window.
        shell.pages = std::make_shared<ConnectionsHomePages>(
            [this] { return connections_->services(); },
            std::make_unique<FileManagerHomePages>(
                [this, navigator] { return fileManagerTabServices(*container_, navigator); },
                std::make_unique<ClipboardHomePages>(
                    [this] {
                        ClipboardTabServices services;
                        services.history = &container_->clipboardHistory();
                        // Reports success without touching the system clipboard.
                        services.copy = [](const QString&) { return true; };
                        return services;
                    },
                    std::make_unique<SettingsHomePages>([this] { return settings_->settingsServices().value(); },
                                                        [this] { return settings_->mineServices(); },
                                                        makePlaceholderHomePages()))));
        home_ = std::make_unique<PCHomePage>(homeTab_, pcUIState, std::move(shell));
        home_->resize(kDefaultWindowSize);
        home_->show();
        settle();
    }

    void TearDown() override {
        // The window goes first because its pages were given functions that dereference settings_
        // and connections_. The container they all refer to belongs to the base class, which is
        // therefore torn down last.
        home_.reset();
        settings_.reset();
        connections_.reset();
        ConnectionsFixture::TearDown();
    }

    // The condition never holds, so events are processed until the limit of 60 is used up. This
    // gives layouts, queued signals and newly shown widgets time to take effect before anything is
    // checked.
    static void settle() { test::processEventsUntil([] { return false; }, 60); }

    void openOutbox() {
        // A failed assertion returns from this function only, not from the test. The outbox is
        // then not pushed, and the checks on the shown screen fail as well.
        const Result<SendingScreenServices> services = sendingScreenServices(*container_);
        ASSERT_TRUE(services.ok()) << services.error().message.toStdString();
        openSelectedFilesPage(*home_->navigator(), services.value());
    }

    ConnectionsTab* connectionsTab() const { return home_->findChild<ConnectionsTab*>(); }

    // Back to the connections tab with the file helper, no page above it and no dialog open.
    void reset() {
        // Visible dialogs are deleted rather than closed, because a closed dialog could remain a
        // child of the window, where the next findChild for its class might return the old one.
        for (QDialog* dialog : home_->findChildren<QDialog*>())
            if (dialog->isVisible()) delete dialog;
        while (home_->navigator()->canPop()) home_->navigator()->pop();
        // Undoes the device or drive that an earlier screen selected, so that the order of the
        // table does not influence what the connections tab shows beside its list.
        pcUIState.selectFileHelper();
        home_->goToPage(0);
        settle();
    }

    HomeTabNotifier homeTab_;
    std::unique_ptr<ConnectionsSetup> connections_;
    std::unique_ptr<SettingsScreens> settings_;
    std::unique_ptr<PCHomePage> home_;
};

TEST_F(AccessibleNamesTest, EveryScreenNamesEveryControlInWordsOfTheWindowsLanguage) {
    // The screens need content, as an empty list has no rows to check: two nearby devices for the
    // connections tab, and a file and a message for the outbox. The same file is opened later by
    // the text file preview.
    const Device laptop = peer(QStringLiteral("Laptop"), QStringLiteral("d1"));
    ASSERT_TRUE(nearby()->registerDevice(laptop).ok());
    ASSERT_TRUE(nearby()->registerDevice(peer(QStringLiteral("Phone"), QStringLiteral("d2"))).ok());
    const QString file = homePath() + QStringLiteral("/meeting notes.txt");
    {
        // The inner block closes the file, which writes out its buffered content before the list
        // or the preview reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("notes");
    }
    container_->pendingSendList()->addFiles({file});
    container_->pendingSendList()->addMessage(QStringLiteral("see you at noon"));

    // Each screen is brought up from where the user would open it; the walk starts at what is shown,
    // the window or a dialog above it.
    const auto inWindow = [this](std::function<void()> open) {
        // The opening function is captured by value because the returned function is stored in the
        // table and called long after inWindow has returned.
        return [this, open] {
            open();
            return static_cast<QWidget*>(home_.get());
        };
    };
    const struct Screen {
        const char* name;
        // Brings the screen up and returns the widget where the walk starts, or null when an
        // expected dialog did not appear.
        std::function<QWidget*()> open;
        const char* shows;  // the class of the screen's main part, which the walk must pass
        // Whether opening the screen puts a page on the navigator. It stays false for the tabs,
        // for what is shown inside the connections tab and for dialogs.
        bool pushesPage = false;
    } screens[] = {
        {"connections tab: header, navigation, device list and the file helper beside it", inWindow([] {}), "qm::FileHelperPage"},
        {"connections tab with a device's conversation", inWindow([this, &laptop] { pcUIState.setCurrentChatDevice(laptop); }),
         "qm::LocalChatPage"},
        {"connections tab with a drive's page", inWindow([this] {
             pcUIState.setCurrentUserPan(std::make_shared<const UserPanInfo>(UserPanInfo{.customName = QStringLiteral("Nas")}));
         }),
         "qm::PanManagerPage"},
        {"file manager tab", inWindow([this] { home_->goToPage(1); }), "qm::FileManagerTab"},
        {"clipboard tab", inWindow([this] { home_->goToPage(2); }), "qm::ClipboardTab"},
        {"settings", inWindow([this] { home_->navigation()->settingsButton()->click(); }), "qm::SettingsTab", true},
        {"outbox", inWindow([this] { connectionsTab()->header()->pendingFilesButton()->click(); }), "qm::SelectedFilesPage", true},
        {"account overview", inWindow([this] { settings_->openMine(); }), "qm::MineTab", true},
        {"device information", inWindow([this] { settings_->openDeviceInfo(); }), "qm::DeviceInfoPage", true},
        {"about and update", inWindow([this] { settings_->openAboutSettings(); }), "qm::AboutSettingsPage", true},
        {"troubleshooting", inWindow([this] { settings_->openTroubleshoot(); }), "qm::TroubleshootPage", true},
        {"text preview",
         inWindow([this] { openTextPreview(*home_->navigator(), QStringLiteral("see you at noon"), [](const QString&) {}); }),
         "qm::TextPreviewPage", true},
        {"text file preview", inWindow([this, file] { openTextFilePreview(*home_->navigator(), file); }),
         "qm::TextTilePreviewPage", true},
        {"manual connection dialog",
         [this]() -> QWidget* {
             connectionsTab()->onMenuSelected(QStringLiteral("Manual Connect"));
             return home_->findChild<InputConnectDialog*>();
         },
         "qm::InputConnectDialog"},
        {"device QR dialog",
         [this]() -> QWidget* {
             connectionsTab()->header()->qrButton()->click();
             return home_->findChild<DeviceQRDialog*>();
         },
         "qm::DeviceQRDialog"},
        {"web share QR dialog",
         [this]() -> QWidget* {
             // The window is the parent, so reset() finds this dialog and deletes it. Unlike
             // exec(), open() returns at once, and the test can go on to inspect the dialog.
             auto* dialog = new QrDialog(QStringLiteral("http://127.0.0.1:53317/"), home_.get());
             dialog->open();
             return dialog;
         },
         "qm::QrDialog"},
        {"cancel transfer sheet", [this]() -> QWidget* { return CancelSessionDialog::ask(home_.get(), [](bool) {}); },
         "qm::CancelSessionDialog"},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        reset();
        // A QPointer turns null when its widget is deleted, so the assertion after settling
        // catches both a dialog that never opened and one that was destroyed in the meantime.
        const QPointer<QWidget> shown = screen.open();
        settle();
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(shown->isVisible());
        // Without this check the two name checks below could pass on the wrong screen, or on one
        // with nothing in it.
        EXPECT_TRUE(showsA(shown, screen.shows));
        EXPECT_EQ(home_->navigator()->canPop(), screen.pushesPage);
        // Comparing with an empty list, instead of testing for emptiness, makes a failure print
        // the offending controls.
        EXPECT_EQ(test::badlyNamedControls(shown), QStringList());
        EXPECT_EQ(test::unnamedKeyboardStops(shown), QStringList());
    }
    // Removes the last dialog while the window and its services are still complete.
    reset();
}

}  // namespace
}  // namespace qm
