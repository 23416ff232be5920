#pragma once

#include "core/drive/auth_scheme_memory.h"
#include "core/db/pan_entity_dao.h"
#include "core/drive/drive_backend.h"
#include "core/drive/drive_password_store.h"
#include "core/drive/pan_file_handler.h"
#include "core/drive/pan_file_state.h"
#include "core/drive/pan_isolate_data.h"
#include "core/drive/user_pan_state.h"
#include "core/foundation/notifier.h"

#include <QString>
#include <QSet>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class AppDatabase;
class CurlEngine;
class PersistenceService;

// The user's cloud drives with their local passwords and connection states, and the transfers
// to and from them: each is recorded, then handed to the worker of its server and account, or
// queued while that one is busy; a 3 s tick hands the head of the one queue to its worker when
// that is free. Application thread only; connection checks run side by side and each publishes
// the list when it ends.
class PanStateNotifier : public Notifier<PanList> {
public:
    PanStateNotifier(DriveBackend& backend, PersistenceService& persistence, AppDatabase& database);
    ~PanStateNotifier() override;

    // Called by `clear` to drop the drive the desktop layout shows.
    void setClearSelection(std::function<void()> clearSelection) { clearSelection_ = std::move(clearSelection); }
    // Where downloads go: the settings' destination, else the default folder.
    // Also clears, off this thread, what downloads into the save folder left when the program
    // last ended in their midst.
    void setSaveDir(std::function<Result<QString>()> saveDir);
    // How transfer handlers show their short messages; set before the first transfer.
    void setShowToast(std::function<void(const QString&)> showToast) { handlerServices_.showToast = std::move(showToast); }
    // Hears each transfer that finished well; set before the first transfer.
    void setTransferDone(std::function<void(const PanIsolateData&)> transferDone) {
        handlerServices_.transferDone = std::move(transferDone);
    }

    // Asks the backend for the drives and returns at once; a successful answer replaces the list.
    void fetchPanList();
    // Replaces the list and checks every drive.
    void firstInit(const std::vector<UserPanInfo>& drives);
    // Recomputes one drive's state; `checked` (optional) hears when its check is done.
    void refreshState(const QString& uuid, std::function<void()> checked = {});
    void addUserPan(const UserPanInfo& drive);
    // The entry with the record's id takes the new record; its state and password stay.
    void updateUserPan(const UserPanInfo& drive);
    void deleteUserPan(const UserPanInfo& drive);
    // Keeps the password locally (encrypted) and checks the drive again.
    void setPanPass(const QString& uuid, const QString& password);
    std::optional<QString> getPanPass(const QString& uuid) const;
    UserPanStateRef getPanSate(const QString& uuid) const;
    std::optional<WebDavClient> getWebDavClient(const QString& uuid) const;
    // Empties the list (signing out).
    void clear();

    // Records `entity` (a local file and its destination on the drive) and starts or queues its
    // upload; without the drive or its password nothing happens.
    void addSendEntry(const WebDavClient& client, PanLocalEntity entity);
    // Records a download of the listed file into the save folder under a free name, taken off the
    // application thread, and starts or queues it; a listed name that cannot name a file there is
    // refused with a toast saying why.
    void addDownloadEntry(const WebDavClient& client, const WebDavEntry& entry);
    // Hands a failed upload (by its record's key) over again under the same record, when its drive
    // and password are still there; its file is read anew. Answers whether it went.
    bool retryUpload(const QString& key);
    // The handler under the key (made, with `task`, when missing), or none while it is busy.
    PanFileHandler* getAvailableFileHandler(const QString& key, const std::optional<PanIsolateData>& task = std::nullopt);
    // Cancels the running task of the drive's server and account; queued ones stay.
    void cancelHandler(const QString& uuid);
    PanFileHandler* getPanFileHandler(const QString& uuid) const;
    PanFileStateNotifier& fileStates() { return fileStates_; }
    const std::deque<PanIsolateData>& taskQueue() const { return taskQueue_; }
    // The record ids of the downloads that are queued or running: their files are not there yet.
    QSet<qint64> activeDownloadIds() const;

    // The records in list order, as the connections list shows them.
    std::vector<UserPanInfoRef> drives() const;
    const DriveConnections& connections() const { return connections_; }
    AuthSchemeMemory& schemes() { return schemes_; }

private:
    void publish(std::vector<UserPanStateRef> entries);
    // A request of the drive's reached its server or could not connect: an online drive turns
    // unreachable, an unreachable one online.
    void heardFrom(const QString& uuid, bool reached);
    std::optional<QString> storedPassword(const QString& uuid) const;
    // Writes the record, then hands the task over or queues it.
    void startTransfer(const UserPanState& drive, PanLocalEntity entity, bool isUpload,
                       std::optional<QDateTime> remoteModified = std::nullopt);
    void handOver(const PanIsolateData& task);
    void serveQueue();

    DriveBackend& backend_;
    PersistenceService& persistence_;
    DrivePasswordStore passwords_;
    PanEntityDao panEntityDao_;
    std::function<void()> clearSelection_;
    std::function<Result<QString>()> saveDir_;
    PanFileHandlerServices handlerServices_;
    AuthSchemeMemory schemes_;
    DriveConnections connections_;
    PanFileStateNotifier fileStates_;
    std::deque<PanIsolateData> taskQueue_;
    QTimer queueTimer_;
    // Last, so workers stop before what they report to.
    std::map<QString, std::unique_ptr<PanFileHandler>> fileHandlers_;
};

}  // namespace qm
