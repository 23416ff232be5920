// The about-and-update page and the about page: identity card, links, and the update check that
// on Linux says only that it is not supported.
#include "ui/settings/about_pages.h"

#include "core/i18n/locale_settings.h"

#include "support/qt_print.h"
#include "support/accessibility_check.h"
#include "ui/settings/entry_row.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Drives the about pages through services that record calls instead of acting on them, then
// compares the records with what a click should cause. The callbacks made by services() write into
// the fixture's own lists, so two pages built in one test share pushed, opened and toasts, and a
// later check has to clear a list or look at its last entry. Rows are looked up by their shown
// English title. The licence tests need no services and build ParcelnetLicense directly, from a
// given file or with its default text.
class AboutPagesTest : public ::testing::Test {
protected:
    // Each call returns a new struct, so a test can blank a field in its copy without changing
    // what later pages get. The callbacks capture this and must not run after the fixture is gone.
    AboutScreenServices services() {
        AboutScreenServices s;
        s.platform = Platform::Linux;
        s.version = versionText(QStringLiteral("1.2.3"), QStringLiteral("45"));
        s.ownerName = QStringLiteral("Ada Moss");
        // Reads the member when it is called, not when the struct is made, which lets a test move
        // the year on between two pages.
        s.currentYear = [this] { return year; };
        s.webSite = QUrl(QStringLiteral("https://quillmoss.example"));
        s.homePage = QUrl(QStringLiteral("https://home.quillmoss.example"));
        s.push = [this](QWidget* page, const QString& title) {
            pushed << title;
            // push hands over a raw pointer. The unique_ptr takes ownership, so a pushed page
            // lives until the fixture is destroyed.
            pages.emplace_back(page);
        };
        s.openUrl = [this](const QUrl& url) { opened << url.toString(); };
        s.toast = [this](QWidget*, const QString& text) { toasts << text; };
        s.openPrivacy = [this] { opened << QStringLiteral("privacy"); };
        s.openUserAgreement = [this] { opened << QStringLiteral("agreement"); };
        s.openDebug = [this] { opened << QStringLiteral("debug"); };
        s.openAppLogs = [this] { opened << QStringLiteral("appLogs"); };
        return s;
    }

    // Searches the page at any depth and compares the shown title, so the page must have been
    // built in English. Hidden rows are found as well, which the test without a web site relies
    // on. Gives nullptr when no title matches.
    static EntryRow* row(const QWidget* page, const QString& title) {
        for (EntryRow* entry : page->findChildren<EntryRow*>()) {
            if (entry->titleLabel()->text() == title) return entry;
        }
        return nullptr;
    }

    int year = 2031;
    QStringList pushed;
    // Holds URLs and the plain words of the four screen callbacks in one list, so the order
    // between both kinds can be compared.
    QStringList opened;
    QStringList toasts;
    std::vector<std::unique_ptr<QWidget>> pages;
};

TEST_F(AboutPagesTest, IdentityCardShowsTheVersionAndAFooterOfThisYear) {
    AboutSettingsPage page(services());
    EXPECT_EQ(page.versionLine()->text(), QStringLiteral("Version: 1.2.3 (45)"));
    // The locale belongs to the whole process. It goes back to English as soon as the Arabic page
    // is built, and that page is expected to keep its Arabic text.
    LocaleSettings::instance().setLocale(AppLocale::ar);
    const AboutSettingsPage arabic(services());
    LocaleSettings::instance().setLocale(AppLocale::en);
    EXPECT_TRUE(arabic.versionLine()->text().startsWith(QStringLiteral("الإصدار: "))) << arabic.versionLine()->text().toStdString();
    // Looks for the version anywhere in the line, so other characters may stand between the Arabic
    // label and the number.
    EXPECT_TRUE(arabic.versionLine()->text().contains(QStringLiteral("1.2.3 (45)")));
    EXPECT_EQ(page.footer()->text(), QStringLiteral("© 2031 Ada Moss"));
    year = 2032;  // the turn of the year needs no new build
    AboutSettingsPage nextYear(services());
    EXPECT_EQ(nextYear.footer()->text(), QStringLiteral("© 2032 Ada Moss"));

    AboutScreenServices unnamed = services();
    // Without an owner the footer loses the name and the space before it: "© 2032", not "© 2032 ".
    // Without a version no label is made at all, hence the nullptr below.
    unnamed.ownerName.reset();
    unnamed.version.clear();  // the version could not be read
    AboutSettingsPage plain(unnamed);
    EXPECT_EQ(plain.footer()->text(), QStringLiteral("© 2032"));
    EXPECT_EQ(plain.versionLine(), nullptr);
}

TEST_F(AboutPagesTest, UpdateCheckOnLinuxSaysOnlyThatItIsNotSupported) {
    AboutSettingsPage page(services());
    row(&page, QStringLiteral("Check Update"))->click();
    // Compares the whole list, so a second message would fail the test too.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Automatic updates are not supported on Linux")});
}

TEST_F(AboutPagesTest, LinksOpenTheirPages) {
    AboutSettingsPage page(services());
    row(&page, QStringLiteral("Privacy Policy"))->click();
    row(&page, QStringLiteral("User Agreement"))->click();
    row(&page, QStringLiteral("Changelog"))->click();
    // The caller owns the returned widget. The cast below depends on it being a QPushButton;
    // clicking it opens the app logs.
    std::unique_ptr<QWidget> action(page.makeBarAction());
    static_cast<QPushButton*>(action.get())->click();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("privacy"), QStringLiteral("agreement"),
                                   QStringLiteral("https://quillmoss.example/history.html"), QStringLiteral("appLogs")}));
    row(&page, QStringLiteral("About Quillmoss"))->click();
    EXPECT_EQ(pushed, QStringList{QStringLiteral("About Quillmoss")});

    // The four entries from the settings page would otherwise precede those of the about page.
    // pushed is not cleared, so the checks below look at its last entry.
    opened.clear();
    AboutPage about(services());
    about.findChild<QPushButton*>(QStringLiteral("webSite"))->click();
    // The button shows the host without the scheme, while its click opens the full address.
    EXPECT_EQ(about.findChild<QPushButton*>(QStringLiteral("webSite"))->text(), QStringLiteral("quillmoss.example"));
    row(&about, QStringLiteral("Homepage"))->click();
    row(&about, QStringLiteral("License"))->click();
    row(&about, QStringLiteral("Debug"))->click();
    // Four clicks give three entries, because License pushes a page instead of opening something.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://quillmoss.example"), QStringLiteral("https://home.quillmoss.example"),
                                   QStringLiteral("debug")}));
    EXPECT_EQ(pushed.last(), QStringLiteral("License"));
    row(&about, QStringLiteral("Parcelnet License"))->click();
    EXPECT_EQ(pushed.last(), QStringLiteral("Parcelnet License"));
}

// The site is the deployment's: without one nothing offers to open a made-up address.
TEST_F(AboutPagesTest, WithoutAWebSiteItsEntriesAreNotShown) {
    AboutScreenServices without = services();
    without.webSite = QUrl();
    without.homePage = QUrl();
    AboutSettingsPage page(without);
    // isVisible() is false for every child of a window that is not shown. Without this call the
    // check for a hidden row would pass whatever the page did.
    page.show();
    ASSERT_NE(row(&page, QStringLiteral("Changelog")), nullptr);
    EXPECT_FALSE(row(&page, QStringLiteral("Changelog"))->isVisible());
    // A row that needs no web site is visible, which proves that the changelog row is hidden by
    // itself and not along with its page.
    EXPECT_TRUE(row(&page, QStringLiteral("User Agreement"))->isVisible());
    AboutPage about(without);
    about.show();
    EXPECT_FALSE(about.findChild<QPushButton*>(QStringLiteral("webSite"))->isVisible());
    EXPECT_FALSE(row(&about, QStringLiteral("Homepage"))->isVisible());
    EXPECT_TRUE(row(&about, QStringLiteral("License"))->isVisible());
}

TEST_F(AboutPagesTest, DescriptionHasEachLineTrimmedBetweenEmptyLines) {
    EXPECT_EQ(aboutDescription(QStringLiteral("Quillmoss is a fork.")), QStringLiteral("\nQuillmoss is a fork.\n"));
    // Each line is trimmed on its own and one line break is put before and after the whole: "  one
    // \n   two " becomes "\none\ntwo\n".
    EXPECT_EQ(aboutDescription(QStringLiteral("  one  \n   two ")), QStringLiteral("\none\ntwo\n"));
    AboutPage about(services());
    EXPECT_EQ(about.descriptionLabel()->text(),
              QStringLiteral("\nQuillmoss is a localized fork of Parcelnet, optimized for Chinese users with enhanced stability.\n"));
}

TEST_F(AboutPagesTest, LicencePageShowsTheFileOrNothing) {
    EXPECT_EQ(ParcelnetLicense(QStringLiteral("/nonexistent/licence.txt")).browser()->toPlainText(), QString());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("licence.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# MIT License\n\nCopyright");
    // Closing writes out the buffered bytes before the page opens the same path.
    file.close();
    // The text is rendered as Markdown: the "# " mark disappears, and the empty line between
    // heading and paragraph becomes a single line break in the plain text.
    EXPECT_EQ(ParcelnetLicense(path).browser()->toPlainText(), QStringLiteral("MIT License\nCopyright"));
}

TEST_F(AboutPagesTest, TheProgramsLicenceNamesEveryLibraryItIsBuiltWith) {
    const ParcelnetLicense page;
    const QString text = page.browser()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Licences\nQuillmoss\n"))) << text.left(40).toStdString();
    for (const char* library : {"Qt 6", "Boost", "OpenSSL", "SQLite", "nlohmann/json", "spdlog", "libcurl", "libmpv",
                                "QtKeychain", "libqrencode", "Expat"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(library))) << library;
    }
    // Markdown, not its source: headings are drawn, not shown as marks.
    EXPECT_FALSE(text.contains(QStringLiteral("### ")));
    EXPECT_EQ(page.browser()->accessibleName(), QStringLiteral("Parcelnet License"));
}

TEST_F(AboutPagesTest, EveryControlHasASpokenName) {
    for (QWidget* page : std::initializer_list<QWidget*>{new AboutSettingsPage(services()), new AboutPage(services())}) {
        // Takes over the page made in the list above, so it is deleted at the end of its round.
        std::unique_ptr<QWidget> owned(page);
        page->resize(400, 500);
        page->show();
        EXPECT_EQ(test::badlyNamedControls(page), QStringList());
    }
}

}  // namespace
}  // namespace qm
