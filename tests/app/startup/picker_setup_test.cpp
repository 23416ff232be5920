// The app choice of the pickers over a container: it opens the app picker on the navigator, the
// search and filters outlive the page, and a pick joins the pending-send list and closes it.
#include "app/app_container.h"
#include "app/picker_setup.h"

#include "core/db/app_database.h"
#include "core/lan/pending_send_list.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "support/event_loop.h"
#include "support/temp_home.h"
#include "ui/picker/apk_picker_page.h"
#include "ui/shell/shell_navigator.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

class PickerSetup : public test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        package_ = homePath() + QStringLiteral("/notes.apk");
        QFile file(package_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(512, 'x'));
        file.close();
        StartupOverrides overrides;
        overrides.database = std::make_shared<AppDatabase>(AppDatabase::Options{.folder = homePath() + QStringLiteral("/db")});
        overrides.installedApps = [this](const CachedApkProviderParam&) {
            ++queries_;
            return std::vector<InstalledApp>{{QStringLiteral("org.notes"), QStringLiteral("Notes"), package_, QStringLiteral("2.1"), 0},
                                             {QStringLiteral("org.maps"), QStringLiteral("Maps"), package_, std::nullopt, 0}};
        };
        container_ = std::make_unique<AppContainer>(std::move(overrides));
    }

    // Chooses the app option the way a picker menu does.
    void chooseApps() {
        PickerServices services{*container_->pendingSendList(), pickerDialogs(*container_, [this] { return &navigator_; })};
        KvoFilePicker(FilePickerOption::app).select(&navigator_, services, Device{});
    }

    ApkPickerPage* shownPicker() const { return navigator_.currentWidget()->findChild<ApkPickerPage*>(); }

    QString package_;
    int queries_ = 0;
    std::unique_ptr<AppContainer> container_;
    ShellNavigator navigator_{new QLabel(QStringLiteral("home"))};
};

TEST_F(PickerSetup, TheAppChoiceOpensThePickerWhoseSearchOutlivesIt) {
    chooseApps();
    ApkPickerPage* picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(navigator_.count(), 2);
    EXPECT_EQ(picker->countLine()->text(), QStringLiteral("2 apps"));
    picker->searchField()->setText(QStringLiteral("MAP"));
    EXPECT_EQ(picker->countLine()->text(), QStringLiteral("1 apps"));

    navigator_.pop();
    ASSERT_TRUE(test::processEventsUntil([this] { return navigator_.count() == 1; }));
    chooseApps();
    picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    // A new, empty field; the list keeps the last query, and the system was asked once.
    EXPECT_EQ(picker->searchField()->text(), QString());
    EXPECT_EQ(picker->countLine()->text(), QStringLiteral("1 apps"));
    EXPECT_EQ(queries_, 1);
}

TEST_F(PickerSetup, APickJoinsThePendingListAndClosesThePicker) {
    chooseApps();
    ApkPickerPage* picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    QListWidget* list = picker->list();
    ASSERT_EQ(list->count(), 2);
    emit list->itemClicked(list->item(1));  // "Notes", after "Maps"
    ASSERT_TRUE(test::processEventsUntil([this] { return !container_->selectedSendingFiles().state().empty(); }));
    const std::vector<CrossFile>& pending = container_->selectedSendingFiles().state();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.front().name, QStringLiteral("Notes - v2.1.apk"));
    EXPECT_EQ(pending.front().path, package_);
    EXPECT_EQ(navigator_.count(), 1);
}

}  // namespace
}  // namespace qm
