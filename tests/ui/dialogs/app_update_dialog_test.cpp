// The update offer: which address each system's download opens, and when the user hears anything.
#include "ui/dialogs/app_update_dialog.h"

#include "core/i18n/translations.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Checks what an update offer does on each system, with the browser and the toasts replaced by
// lists. The offer carries a different address for every system that has a download, so picking
// the wrong one shows up in the comparison. Two tests press the buttons of a dialog they build
// themselves; the last one calls showUpdateDialog, which chooses between a toast, a dialog and
// silence. The platform is passed in as an argument, so all systems can be tried on one machine.
AppUpdateData offer() {
    AppUpdateData data;
    data.id = 9;
    data.versionName = QStringLiteral("2.4.0");
    data.versionCode = 240;
    data.description = QStringLiteral("<b>Faster</b> transfers");
    data.dlUrlAndroid = QStringLiteral("https://dl.example/android.apk");
    data.dlUrlWindows = QStringLiteral("https://dl.example/setup.exe");
    data.dlUrlLinux = QStringLiteral("https://dl.example/linux.deb");
    data.dlUrlMacos = QStringLiteral("https://dl.example/mac.dmg");
    return data;
}

// Stands in for the outside world: the first action takes the address to open, the second the text
// to tell. Both point back at this object, so it must outlive the dialog that holds them.
struct Recorded {
    QStringList opened;
    QStringList toasts;
    AppUpdateDialog::Actions actions() {
        return {[this](const QUrl& url) { opened << url.toString(); }, [this](const QString& text) { toasts << text; }};
    }
};

TEST(AppUpdateDialog, ShowsTheOfferAndDownloadsForThisSystemThenCloses) {
    struct Case {
        Platform platform;
        QString opened;  // empty: the store tip instead
    };
    const Case cases[] = {
        {Platform::Android, QStringLiteral("https://dl.example/android.apk")},
        {Platform::Windows, QStringLiteral("https://dl.example/setup.exe")},
        {Platform::Linux, QStringLiteral("https://dl.example/linux.deb")},
        {Platform::MacOs, QStringLiteral("https://dl.example/mac.dmg")},
        {Platform::Ios, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        Recorded recorded;
        AppUpdateDialog dialog(offer(), c.platform, recorded.actions());
        dialog.show();
        EXPECT_EQ(dialog.titleLabel()->text(), t().general.appUpdateTitle(QStringLiteral("2.4.0")));
        // The offer's description contains <b> tags. As plain text they appear as characters and
        // cannot format anything.
        EXPECT_EQ(dialog.descriptionLabel()->textFormat(), Qt::PlainText) << "release notes are shown as they are";
        EXPECT_EQ(dialog.closeButton()->text(), t().general.appUpdateClose());
        EXPECT_EQ(dialog.downloadButton()->accessibleName(), t().general.appUpdateDownload());
        dialog.downloadButton()->click();
        EXPECT_FALSE(dialog.isVisible());
        // The dialog counts as accepted on iOS too, where the button opens no address and only
        // gives the tip.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Exactly one of the two lists may be filled: an address where the system has one, the
        // store tip where it has none.
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(recorded.opened.isEmpty());
            EXPECT_EQ(recorded.toasts, QStringList{t().general.appUpdateIosTip()});
        } else {
            EXPECT_EQ(recorded.opened, QStringList{c.opened});
            EXPECT_TRUE(recorded.toasts.isEmpty());
        }
    }
}

TEST(AppUpdateDialog, CloseButtonClosesWithoutDownloading) {
    Recorded recorded;
    AppUpdateDialog dialog(offer(), Platform::Android, recorded.actions());
    dialog.show();
    dialog.closeButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(recorded.opened.isEmpty());
}

TEST(ShowUpdateDialog, TellsOrOffersByDataAndSystem) {
    struct Case {
        const char* name;
        Platform platform;
        bool withData;
        QStringList toasts;
        bool dialogOpens;
    };
    // Without data, Android, macOS and Windows report that the version is current. With data, only
    // Android and iOS get this dialog; macOS and Windows get neither a dialog nor a toast.
    const QStringList current{QStringLiteral("You have the latest version")};
    const Case cases[] = {
        {"no data on Android", Platform::Android, false, current, false},
        {"no data on macOS", Platform::MacOs, false, current, false},
        {"no data on Windows", Platform::Windows, false, current, false},
        {"data on Android", Platform::Android, true, {}, true},
        {"data on iOS", Platform::Ios, true, {}, true},
        {"data on macOS", Platform::MacOs, true, {}, false},
        {"data on Windows", Platform::Windows, true, {}, false},
        // Linux's update check has told the user it is not supported.
        {"no data on Linux", Platform::Linux, false, {}, false},
        {"data on Linux", Platform::Linux, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        Recorded recorded;
        // The optional is written out because the two branches of ?: need a common type, and a
        // plain AppUpdateData and nullopt have none.
        showUpdateDialog(&parent, c.withData ? std::optional<AppUpdateData>(offer()) : std::nullopt, c.platform,
                         recorded.actions());
        EXPECT_EQ(recorded.toasts, c.toasts);
        // The dialog is looked up as a child of the parent right after the call, so
        // showUpdateDialog has to return without waiting for the user.
        EXPECT_EQ(parent.findChild<AppUpdateDialog*>() != nullptr, c.dialogOpens);
    }
}

}  // namespace
}  // namespace qm
