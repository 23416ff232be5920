#pragma once

#include "support/drive_fixture.h"

#include "core/db/app_database.h"
#include "core/drive/drive_password_store.h"
#include "core/drive/pan_loading_notifier.h"
#include "core/drive/pan_select_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/foundation/path_folder.h"
#include "core/lan/pending_send_list.h"
#include "support/event_loop.h"
#include "ui/drive/drive_screen_services.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include <memory>

namespace qm::test {

// Records what the screens add to the pending-send list.
class RecordingPendingList : public PendingSendList {
public:
    void addFiles(const QStringList& paths) override { files += paths; }
    void addDirectory(const QString& folder) override { files.append(folder); }
    void addMessage(const QString& text) override { files.append(text); }

    QStringList files;
};

// The drive notifiers over a real database and the Apache WebDAV server, a window to show the
// screens in, and the toasts they show.
class DriveScreensTest : public DriveTest {
protected:
    void SetUp() override {
        DriveTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(saveDir()));
        drives_ = std::make_unique<PanStateNotifier>(backend_, *persistence_, database_);
        drives_->setSaveDir([this]() -> Result<QString> { return saveDir(); });
        select_ = std::make_unique<PanSelectNotifier>(database_, loading_);
        // As the program does: a finished transfer lists its folder again when it is shown.
        drives_->setTransferDone([this](const PanIsolateData& task) {
            const WebDavClient client({task.clientId, task.url, task.user, task.password}, drives_->connections().engine,
                                      drives_->connections().schemes);
            select_->selectCurrent(client, PathFolder::extractParentDir(task.entity.panPath.value_or(QString())));
        });
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 500);
        window_->show();
    }
    void TearDown() override {
        // The HTTP thread lets go of the last finished request's callback first: a client's
        // engine must not be released on its own thread.
        processEventsUntil([] { return false; }, 200);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != window_.get() && top->parentWidget() == window_.get()) delete top;
        }
        window_.reset();
        select_.reset();
        drives_.reset();
        DriveTest::TearDown();
    }

    QString saveDir() const { return homePath() + QStringLiteral("/save"); }

    DriveScreenServices services() {
        DriveScreenServices s;
        s.drives = drives_.get();
        s.select = select_.get();
        s.loading = &loading_;
        s.pendingSendList = pending_;
        s.openFile = [this](QWidget*, FileType, const QString& path) { opened_.append(path); };
        s.openFolder = [this](const std::optional<QString>&, const QString& folder) { opened_.append(folder); };
        return s;
    }

    // Drives whose password this device keeps when `withPassword`.
    void addDrives(const std::vector<std::pair<UserPanInfo, bool>>& drives) {
        std::vector<UserPanInfo> infos;
        for (const auto& [info, withPassword] : drives) {
            if (withPassword) {
                ASSERT_TRUE(DrivePasswordStore(*persistence_).setPanPass(info.uuid, password()).ok());
            }
            infos.push_back(info);
        }
        drives_->firstInit(infos);
    }

    WebDavClient clientOf(qint64 id) const { return drives_->getWebDavClient(QStringLiteral("uuid-%1").arg(id)).value(); }

    // Waits until the drive shows `path` listed.
    bool shows(qint64 id, const QString& path) {
        return processEventsUntil([&] {
            const PanSelectorDataRef data = select_->getPanSelectorData(QStringLiteral("uuid-%1").arg(id));
            return data && data->getSelectPath() == path;
        }, 30000);
    }

    // The text of the toast shown last anywhere, empty when none is shown.
    static QString toast() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* label = top->findChild<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly)) {
                if (label->isVisible()) return label->text();
            }
        }
        return {};
    }

    // The one open top-level widget of that type.
    template <typename T>
    static T* openOne() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(top); found && found->isVisible()) return found;
        }
        return nullptr;
    }

    template <typename T>
    static T* waitFor() {
        T* found = nullptr;
        processEventsUntil([&] { return (found = openOne<T>()) != nullptr; }, 30000);
        return found;
    }

    static bool served(const QString& path) { return QFileInfo::exists(server_->dataPath() + path); }

    test::ScriptedDriveBackend backend_;
    AppDatabase database_{AppDatabase::Options{.folder = homePath()}};
    PanLoadingNotifier loading_;
    std::unique_ptr<PanStateNotifier> drives_;
    std::unique_ptr<PanSelectNotifier> select_;
    std::shared_ptr<RecordingPendingList> pending_ = std::make_shared<RecordingPendingList>();
    std::unique_ptr<QWidget> window_;
    QStringList opened_;
};

}  // namespace qm::test
