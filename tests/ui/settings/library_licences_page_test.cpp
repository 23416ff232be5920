// The about page's licence list: the libraries the build links, each with its Debian package's
// licence text, in the window's language, reachable by keyboard, at the smallest window.
#include "ui/settings/library_licences_page.h"

#include "core/i18n/locale_settings.h"
#include "support/accessibility_check.h"
#include "support/event_loop.h"
#include "support/locale_fit.h"
#include "support/window_fit.h"
#include "ui/settings/about_pages.h"
#include "ui/settings/entry_row.h"
#include "ui/window/window_dimensions_controller.h"
#include "ui/window/window_language.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A key pressed on the widget that has the focus, as the window hands it over.
void press(Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &event);
}

QStringList listedNames(const LibraryLicencesPage& page) {
    QStringList names;
    for (int row = 0; row < page.libraryList()->count(); ++row) names << page.libraryList()->item(row)->text();
    return names;
}

TEST(LibraryLicencesPage, ListsEveryLibraryTheProgramShipsWithAndEachOnesLicence) {
    LibraryLicencesPage page;
    // The list follows what the build links (EveryLinkedLibraryHasItsLicenceListed checks it
    // against the program); these are in it on every build, the header-only ones named by hand.
    const QStringList shipped = listedNames(page);
    for (const char* name : {"Qt", "Qt Pdf", "Boost", "curl", "OpenSSL", "SQLite", "nlohmann json", "spdlog", "fmt",
                             "qtkeychain", "libqrencode", "libmpv", "Expat"}) {
        EXPECT_TRUE(shipped.contains(QString::fromUtf8(name))) << name << " is not listed";
    }
    QStringList sorted = shipped;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(shipped, sorted);
    QStringList packages;
    for (int row = 0; row < page.libraryList()->count(); ++row) {
        SCOPED_TRACE(shipped[row].toStdString());
        page.libraryList()->setCurrentRow(row);
        const QString text = page.licenceText()->toPlainText();
        // A Debian copyright file: who holds the copyright and under which licence.
        EXPECT_TRUE(text.contains(QStringLiteral("Copyright"), Qt::CaseInsensitive)) << text.left(200).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("License"), Qt::CaseInsensitive)) << text.left(200).toStdString();
        EXPECT_EQ(page.licenceText()->accessibleName(), QStringLiteral("Licence of ") + shipped[row]);
        EXPECT_TRUE(page.packageLine()->text().startsWith(QStringLiteral("Debian package ")))
            << page.packageLine()->text().toStdString();
        packages << page.packageLine()->text();
    }
    packages.removeDuplicates();
    EXPECT_EQ(packages.size(), shipped.size()) << "two libraries shown with one package's licence";
}

TEST(LibraryLicencesPage, AnUnreadableListShowsNoLibraryAndNoText) {
    LibraryLicencesPage page(QStringLiteral("/nonexistent/licences"));
    EXPECT_EQ(page.libraryList()->count(), 0);
    EXPECT_EQ(page.licenceText()->toPlainText(), QString());
    EXPECT_EQ(readLicenceText({QStringLiteral("gone"), {}, {}, QStringLiteral("/nonexistent/gone.txt")}), QString());
}

TEST(LibraryLicencesPage, TheAboutPagesLicenceEntryOpensIt) {
    AboutScreenServices services;
    QStringList titles;
    std::unique_ptr<QWidget> pushed;
    services.push = [&](QWidget* page, const QString& title) {
        titles << title;
        pushed.reset(page);
    };
    AboutPage about(services);
    for (EntryRow* entry : about.findChildren<EntryRow*>()) {
        if (entry->objectName() == QStringLiteral("license")) entry->click();
    }
    EXPECT_EQ(titles, QStringList{QStringLiteral("License")});
    ASSERT_NE(qobject_cast<LibraryLicencesPage*>(pushed.get()), nullptr);
    EXPECT_GT(static_cast<LibraryLicencesPage*>(pushed.get())->libraryList()->count(), 0);
}

// The keyboard alone: the list takes the focus, arrows choose a library, Tab reaches its text.
TEST(LibraryLicencesPage, TheKeyboardChoosesALibraryAndReachesItsText) {
    LibraryLicencesPage page;
    page.resize(kMinimumWindowSize);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(test::processEventsUntil([&] { return page.isActiveWindow(); }, 2000));
    EXPECT_TRUE(test::showsFocusRing(page.libraryList()));
    page.libraryList()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    EXPECT_EQ(page.libraryList()->currentRow(), 1);
    EXPECT_EQ(page.licenceText()->accessibleName(), QStringLiteral("Licence of ") + page.libraryList()->item(1)->text());
    press(Qt::Key_Tab);
    EXPECT_TRUE(page.licenceText()->hasFocus());
    EXPECT_TRUE(test::showsFocusRing(page.licenceText()));
    EXPECT_EQ(test::badlyNamedControls(&page), QStringList());
}

// Every locale's texts fit the smallest window and the default one; Arabic mirrors the page and
// the spoken names follow the window's language.
TEST(LibraryLicencesPage, FitsTheSmallestWindowInEveryLocaleAndMirrorsInArabic) {
    test::expectTextsFitInEveryLocale({test::windowCase("licences", [] { return std::make_unique<LibraryLicencesPage>(); })},
                                      {kDefaultWindowSize, kMinimumWindowSize});
    LibraryLicencesPage small;
    small.resize(kMinimumWindowSize);
    small.show();
    test::processEventsUntil([] { return false; }, 20);
    test::expectControlsInside(small);
    EXPECT_GE(small.licenceText()->viewport()->height(), 120) << "the licence text has no room to be read";

    LocaleSettings& locales = LocaleSettings::instance();
    const WindowLanguage language(locales);
    locales.setLocale(AppLocale::ar);
    {
        LibraryLicencesPage arabic;
        arabic.resize(kMinimumWindowSize);
        arabic.show();
        test::processEventsUntil([] { return false; }, 20);
        EXPECT_EQ(arabic.layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(arabic.libraryList()->accessibleName(), QStringLiteral("المكتبات"));
        // The library's name kept apart from the Arabic words around it.
        EXPECT_TRUE(arabic.licenceText()->accessibleName().startsWith(QStringLiteral("ترخيص ")));
        EXPECT_TRUE(arabic.licenceText()->accessibleName().contains(arabic.libraryList()->item(0)->text()));
        // Qt's licence is long: its scroll bar stands at the left edge of the text.
        const QScrollBar* bar = arabic.licenceText()->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_LT(bar->mapTo(arabic.licenceText(), QPoint(0, 0)).x(), arabic.licenceText()->width() / 2);
    }
    locales.setLocale(AppLocale::en);
}

}  // namespace
}  // namespace qm
