// The app picker over a fake system list: search, filters with their cached lists, the count,
// and the pick that adds the package file and closes the page.
#include "ui/picker/apk_picker_page.h"

#include "support/qt_print.h"
#include "support/accessibility_check.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Drives the page against an in-memory app list and checks the rows, the count line and the
// callbacks it triggers. SetUp writes one real package file and fills user_; provider_ hands out
// copies of that list and logs each request in queries, so a test can tell a cached answer from a
// fresh one. services() ties the page to the fixture, where picks land in added and closed. Pages
// are locals of the test bodies, so they are gone before the fixture members their callbacks write
// to.
class ApkPickerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QFile package(dir_.filePath(QStringLiteral("notes.apk")));
        ASSERT_TRUE(package.open(QIODevice::WriteOnly));
        package.write(QByteArray(2048, 'x'));
        package.close();
        // Deliberately out of display order, so the sort has work to do. The file for maps is
        // never created, which leaves that row without a size.
        user_ = {{QStringLiteral("org.notes.App"), QStringLiteral(" Notes "), package.fileName(), QStringLiteral("1.2"), 1700000000000},
                 {QStringLiteral("com.maps"), QStringLiteral("maps"), dir_.filePath(QStringLiteral("missing.apk")), std::nullopt, 0},
                 {QStringLiteral("com.zed"), QStringLiteral("Zed"), package.fileName(), QStringLiteral("3"), 0}};
    }

    ApkPickerServices services() {
        ApkPickerServices s;
        s.apps = &provider_;
        s.addApp = [this](const InstalledApp& app) { added.push_back(app); };
        s.close = [this] { ++closed; };
        return s;
    }

    // A row's text is the name, a newline, then the details; section 0 keeps the name with its
    // outer spaces.
    static QStringList names(const QListWidget* list) {
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text().section(u'\n', 0, 0);
        return shown;
    }

    QTemporaryDir dir_;
    std::vector<InstalledApp> user_;
    std::vector<CachedApkProviderParam> queries;
    // The lambda reads user_ and queries through this, so both are declared before provider_ and
    // outlive it.
    ApkProvider provider_{[this](const CachedApkProviderParam& filters) {
        queries.push_back(filters);
        std::vector<InstalledApp> list = user_;
        if (filters.includeSystemApps) {
            list.push_back({QStringLiteral("android.System"), QStringLiteral("System UI"), QStringLiteral("/system.apk"), {}, 0});
        }
        return list;
    }};
    std::vector<InstalledApp> added;
    int closed = 0;
};

TEST_F(ApkPickerPageTest, ListsSortedByNameWithSizeVersionAndCount) {
    ApkPickerPage page(services());
    // Character-code order: capitals first.
    EXPECT_EQ(names(page.list()), (QStringList{QStringLiteral(" Notes "), QStringLiteral("Zed"), QStringLiteral("maps")}));
    EXPECT_EQ(page.countLine()->text(), QStringLiteral("3 apps"));
    // The size comes from the file written in SetUp: 2048 / 1024 = 2.0 KB.
    EXPECT_EQ(page.list()->item(0)->text().section(u'\n', 1, 1), QStringLiteral("2.0 KB • v1.2"));
    // No readable package file and no version: both parts stay empty.
    EXPECT_EQ(page.list()->item(2)->text().section(u'\n', 1, 1), QStringLiteral(" • "));
}

TEST_F(ApkPickerPageTest, QueryMatchesLowerCasedNamesAndPackageNamesAsTheyAre) {
    ApkPickerPage page(services());
    // Trimmed and lower-cased to "notes", which is found in the lower-cased label " notes ".
    page.searchField()->setText(QStringLiteral("  NOTES "));
    EXPECT_EQ(names(page.list()), QStringList{QStringLiteral(" Notes ")});
    page.searchField()->setText(QStringLiteral("com."));
    EXPECT_EQ(names(page.list()), (QStringList{QStringLiteral("Zed"), QStringLiteral("maps")}));
    // The query is lower-cased, so the capital inside a package name is never matched.
    page.searchField()->setText(QStringLiteral("org.notes.App"));
    EXPECT_EQ(names(page.list()), QStringList());
    EXPECT_EQ(page.countLine()->text(), QStringLiteral("0 apps"));
    EXPECT_EQ(queries.size(), 1u);  // the query re-filters the held list
}

TEST_F(ApkPickerPageTest, FiltersAskTheSystemOncePerPair) {
    ApkPickerPage page(services());
    const QList<QAction*> entries = page.filterButton()->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_TRUE(entries[1]->isChecked());
    // A checked first entry means system apps are hidden, so unchecking it adds System UI as the
    // fourth row.
    entries[0]->trigger();  // system apps too
    EXPECT_FALSE(entries[0]->isChecked());
    EXPECT_EQ(page.countLine()->text(), QStringLiteral("4 apps"));
    entries[0]->trigger();
    EXPECT_EQ(page.countLine()->text(), QStringLiteral("3 apps"));
    // One request from opening the page and one from the first toggle; toggling back reuses the
    // first list.
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_TRUE(queries[1].includeSystemApps);
}

TEST_F(ApkPickerPageTest, PickingAddsThePackageFileAndCloses) {
    ApkPickerPage page(services());
    emit page.list()->itemClicked(page.list()->item(0));
    // Qt can emit both signals for one user action, so the second must not add or close again.
    emit page.list()->itemActivated(page.list()->item(0));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(closed, 1);
    const Result<CrossFile> file = convertApplication(added.front());
    ASSERT_TRUE(file.ok());
    // The label is trimmed, then " - v", the version and ".apk" are appended.
    EXPECT_EQ(file->name, QStringLiteral("Notes - v1.2.apk"));
    EXPECT_EQ(file->fileType, FileType::apk);
    EXPECT_EQ(file->size, 2048);
    // The time comes from the app record, not from the file just written to disk.
    EXPECT_EQ(file->lastModifiedMilli, 1700000000000);
}

TEST_F(ApkPickerPageTest, ThisSystemListsNoApps) {
    EXPECT_TRUE(queryInstalledApps({}).empty());
    // Declared before the page, which holds a pointer to it.
    ApkProvider system(queryInstalledApps);
    ApkPickerServices s = services();
    s.apps = &system;
    ApkPickerPage page(s);
    EXPECT_EQ(page.countLine()->text(), QStringLiteral("0 apps"));
    page.resize(400, 500);
    page.show();
    EXPECT_EQ(test::badlyNamedControls(&page), QStringList());
}

}  // namespace
}  // namespace qm
