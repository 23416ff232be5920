/*
 * Keeps the user's drives with their passwords and connection states, and starts uploads and
 * downloads on them. Drives come from the backend, get their stored passwords and are then checked
 * one by one; later requests and transfers report whether the server was reached and correct the
 * state. A transfer first gets a database record, whose row id becomes its key, then a live state
 * entry, and then goes to the handler for its address and account, or into a queue while that
 * handler is busy. A timer serves the queue. Entries are changed in place, so each change is
 * followed by a publish with a higher revision.
 */
#include "core/drive/pan_state_notifier.h"

#include "core/drive/pan_download_files.h"
#include "core/foundation/logger.h"
#include "core/foundation/outside_name.h"
#include "core/foundation/thread_bridge.h"
#include "core/i18n/refused_name_text.h"
#include "core/i18n/translations.h"
#include "core/lan/received_file.h"
#include "core/net/curl_engine.h"
#include "core/settings/persistence_service.h"

#include <QFile>
#include <QThreadPool>

#include <algorithm>
#include <variant>

#include <unistd.h>

namespace qm {
namespace {

const Logger panStateNotifierLog(QStringLiteral("panStateProvider"));

// The file a download becomes, or why it gets none.
using ReservedFile = std::variant<QString, NameRefusal, Error>;

// Each tick starts at most one waiting task, so with three in the queue the last starts no sooner
// than the third tick.
constexpr std::chrono::seconds kQueueInterval{3};

QThreadPool& downloadNamePool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;  // lives as long as the process, like the application thread
        // A single thread runs the jobs one after another in the order they were started. Both the
        // clean-up in setSaveDir and the order of download names rely on this.
        made->setMaxThreadCount(1);
        made->setObjectName(QStringLiteral("download-names"));
        return made;
    }();
    return *pool;
}

// Returns a shared pointer to the first match, or null, so the caller may keep the entry after the
// list it came from is replaced.
template <typename Match>
UserPanStateRef findEntry(const std::vector<UserPanStateRef>& entries, Match match) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const UserPanStateRef& e) { return match(*e); });
    return found == entries.end() ? nullptr : *found;
}

}  // namespace

PanStateNotifier::PanStateNotifier(DriveBackend& backend, PersistenceService& persistence, AppDatabase& database)
    : backend_(backend), persistence_(persistence), passwords_(persistence), panEntityDao_(database) {
    connections_.engine = CurlEngine::create(QStringLiteral("webdav"));
    connections_.schemes = &schemes_;
    // Requests and transfer handlers both report through heardFrom, so a drive's state follows
    // either source.
    schemes_.setReachListener([this](const QString& uuid, bool reached) { heardFrom(uuid, reached); });
    handlerServices_.serverReach = [this](const QString& uuid, bool reached) { heardFrom(uuid, reached); };
    handlerServices_.fileStates = &fileStates_;
    queueTimer_.setInterval(kQueueInterval);
    connect(&queueTimer_, &QTimer::timeout, this, [this] { serveQueue(); });
    queueTimer_.start();
}


PanStateNotifier::~PanStateNotifier() = default;

// The function is kept and asked again for each download, so a changed folder takes effect with
// the next one. A folder that cannot be had now only skips the clean-up.
void PanStateNotifier::setSaveDir(std::function<Result<QString>()> saveDir) {
    saveDir_ = std::move(saveDir);
    const Result<QString> folder = saveDir_();
    if (!folder) return;
    // On the thread that reserves download names, so it ends before the first of them.
    downloadNamePool().start([folder = *folder] { removeUnfinishedDownloads(folder); });
}

// Most callers pass a copy of the current pointers after changing an entry in place, so the raised
// revision is what tells the new state from the old.
void PanStateNotifier::publish(std::vector<UserPanStateRef> entries) {
    setState(PanList{std::move(entries), state().revision + 1});
}

// A password that cannot be read is logged and then treated like one that was never stored, so the
// drive ends up as noPassword.
std::optional<QString> PanStateNotifier::storedPassword(const QString& uuid) const {
    const Result<std::optional<QString>> stored = passwords_.getPanPass(uuid);
    if (stored) return stored.value();
    panStateNotifierLog.warning(QStringLiteral("the stored password of drive %1 cannot be read").arg(uuid), stored.error().message);
    return std::nullopt;
}

void PanStateNotifier::fetchPanList() {
    backend_.getUserPanList(this, [this](const UserPanListAnswer& answer) {
        // A failed answer leaves the drives already listed as they are.
        if (answer.code != 0) {
            panStateNotifierLog.info(QStringLiteral("获取网盘列表失败：") + answer.msg);
            return;
        }
        // The stored passwords are read with the list: from a keyring still locked, once it opens.
        persistence_.whenSecretsLoaded(this, [this, drives = answer.list] {
            // A password synced through the backend wins over one typed on this device.
            for (const UserPanInfo& drive : drives) {
                // A drive without a synced password keeps the one stored on this device.
                if (!drive.pwd) continue;
                if (const Status stored = passwords_.setEncryptPanPass(drive.uuid, *drive.pwd); !stored)
                    panStateNotifierLog.warning(QStringLiteral("the synced password of drive %1 cannot be stored").arg(drive.uuid),
                                stored.error().message);
            }
            // Comes after the loop because firstInit reads the stored passwords back, including
            // those just written.
            firstInit(drives);
        });
    });
}

void PanStateNotifier::firstInit(const std::vector<UserPanInfo>& drives) {
    std::vector<UserPanStateRef> entries;
    entries.reserve(drives.size());
    for (const UserPanInfo& drive : drives) {
        auto entry = std::make_shared<UserPanState>();
        entry->data = std::make_shared<const UserPanInfo>(drive);
        entry->pass = storedPassword(drive.uuid);
        entries.push_back(std::move(entry));
    }
    // Published before the checks start, because refreshState finds its entry by uuid in the
    // published list. The local copy is what the loop walks, whatever is published meanwhile.
    publish(entries);
    for (const UserPanStateRef& entry : entries) refreshState(entry->data->uuid);
}

// Works out whether the drive can be used and publishes the answer. `checked` is called on the
// early exits too, for an unknown drive or one that cannot be checked, so a caller waiting on it
// is not left hanging by them.
void PanStateNotifier::refreshState(const QString& uuid, std::function<void()> checked) {
    const UserPanStateRef entry = getPanSate(uuid);
    if (!entry) {
        if (checked) checked();
        return;
    }
    const std::optional<WebDavClient> client = entry->getClient(connections_);
    if (!entry->pass || !client) {
        // A drive that lacks both a password and an address is shown as noPassword.
        entry->state = entry->pass ? PanConnectionState::noServerUrl : PanConnectionState::noPassword;
        publish(state().entries);
        if (checked) checked();
        return;
    }
    entry->state = PanConnectionState::checking;  // shown by views that rebuild meanwhile
    // The captured entry stays alive until the answer comes, even if the drive was removed from
    // the list; the answer then changes an entry no longer shown.
    client->isOnline(this, [this, entry, checked = std::move(checked)](const PanResp& answer) {
        entry->state = answer.isSuccess() ? PanConnectionState::online : PanConnectionState::failed;
        publish(state().entries);
        if (checked) checked();
    });
}

void PanStateNotifier::heardFrom(const QString& uuid, bool reached) {
    const UserPanStateRef entry = getPanSate(uuid);
    // A drive being checked, or not checkable, keeps what its check says.
    if (!entry || (entry->state != PanConnectionState::online && entry->state != PanConnectionState::failed)) return;
    const PanConnectionState now = reached ? PanConnectionState::online : PanConnectionState::failed;
    // Called for request after request, so a report that confirms the shown state publishes
    // nothing.
    if (entry->state == now) return;
    entry->state = now;
    publish(state().entries);
}

// The entry gets no password and no check here; setPanPass supplies the one and starts the other.
void PanStateNotifier::addUserPan(const UserPanInfo& drive) {
    auto entry = std::make_shared<UserPanState>();
    entry->data = std::make_shared<const UserPanInfo>(drive);
    std::vector<UserPanStateRef> entries = state().entries;
    entries.push_back(std::move(entry));
    publish(std::move(entries));
}

// Matches by the backend's row id, not the uuid. The record is replaced, not edited, so a transfer
// being started with the old one keeps it, and the entry's password and connection state stay.
void PanStateNotifier::updateUserPan(const UserPanInfo& drive) {
    if (const UserPanStateRef entry = findEntry(state().entries, [&](const UserPanState& e) { return e.data->id == drive.id; }))
        entry->data = std::make_shared<const UserPanInfo>(drive);
    publish(state().entries);
}

// Only the list entry goes; the entry object lives on for whoever still holds it, such as a
// running check.
void PanStateNotifier::deleteUserPan(const UserPanInfo& drive) {
    std::vector<UserPanStateRef> entries = state().entries;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const UserPanStateRef& e) { return e->data->id == drive.id; });
    if (found != entries.end()) entries.erase(found);
    publish(std::move(entries));
}

void PanStateNotifier::setPanPass(const QString& uuid, const QString& password) {
    const UserPanStateRef entry = getPanSate(uuid);
    if (entry) {
        // Set before storing, so the password works for this session even if it cannot be saved.
        // For an unknown drive nothing is stored.
        entry->pass = password;
        if (const Status stored = passwords_.setPanPass(uuid, password); !stored)
            panStateNotifierLog.warning(QStringLiteral("the password of drive %1 cannot be stored").arg(uuid), stored.error().message);
        refreshState(uuid);
    }
    publish(state().entries);
}

std::optional<QString> PanStateNotifier::getPanPass(const QString& uuid) const {
    const UserPanStateRef entry = getPanSate(uuid);
    return entry ? entry->pass : std::nullopt;
}

UserPanStateRef PanStateNotifier::getPanSate(const QString& uuid) const {
    return findEntry(state().entries, [&](const UserPanState& e) { return e.data->uuid == uuid; });
}

std::optional<WebDavClient> PanStateNotifier::getWebDavClient(const QString& uuid) const {
    const UserPanStateRef entry = getPanSate(uuid);
    return entry ? entry->getClient(connections_) : std::nullopt;
}

void PanStateNotifier::clear() {
    publish({});
    if (clearSelection_) clearSelection_();
}

// The records are shared with the entries; an update swaps an entry's pointer, so this result
// keeps the earlier record.
std::vector<UserPanInfoRef> PanStateNotifier::drives() const {
    std::vector<UserPanInfoRef> records;
    records.reserve(state().entries.size());
    for (const UserPanStateRef& entry : state().entries) records.push_back(entry->data);
    return records;
}

// Without a password nothing starts, as startTransfer reads the password unchecked.
void PanStateNotifier::addSendEntry(const WebDavClient& client, PanLocalEntity entity) {
    const UserPanStateRef drive = getPanSate(client.id());
    if (!drive || !drive->pass) return;
    startTransfer(*drive, std::move(entity), true);
}

// Runs in three stages: the save folder is asked for here, the name is reserved on the pool
// thread, and the reply then fills the record and starts the transfer. The drive is checked at the
// start and again in the reply, since it can be deleted or changed in between.
void PanStateNotifier::addDownloadEntry(const WebDavClient& client, const WebDavEntry& entry) {
    const UserPanStateRef drive = getPanSate(client.id());
    if (!drive || !drive->pass) return;
    const Result<QString> folder = saveDir_ ? saveDir_() : Result<QString>(Error{QStringLiteral("no save folder")});
    if (!folder) {
        panStateNotifierLog.warning(QStringLiteral("no folder to download into"), folder.error().message);
        return;
    }
    // The name is taken now, by an empty file, so the record names the file the download
    // becomes and never one that was there before. The disk is not the application thread's; one
    // thread takes the names in the order the downloads were asked for.
    const Reply<ReservedFile> reserved(this, [this, clientId = client.id(), entry](const ReservedFile& reservedFile) {
        if (!std::holds_alternative<QString>(reservedFile)) {
            // A refused name is worded for the user in the toast, while the log gets the error's
            // own message; for other errors both use the same text.
            const auto* refusal = std::get_if<NameRefusal>(&reservedFile);
            const Error error = refusal ? refusalError(*refusal) : std::get<Error>(reservedFile);
            panStateNotifierLog.warning(QStringLiteral("cannot create the downloaded file"), error.message);
            const QString why = refusal ? refusedNameText(*refusal) : error.message;
            if (handlerServices_.showToast) handlerServices_.showToast(t().driveScreens.transferError(why));
            return;
        }
        const QString* path = &std::get<QString>(reservedFile);
        const UserPanStateRef current = getPanSate(clientId);
        if (!current || !current->pass) {  // the drive went meanwhile
            // Takes back the reserved file, which would otherwise stay in the folder with no
            // transfer to fill it.
            removeUnfinishedDownload(*path);
            return;
        }
        panStateNotifierLog.info(QStringLiteral("download file save to ") + *path);
        PanLocalEntity entity;
        entity.fileName = entry.name;
        entity.fileType = entry.contentType;
        entity.fileSize = entry.size;
        entity.webdavClientId = clientId;
        entity.panPath = entry.path;
        entity.localPath = *path;
        entity.timestamp = QDateTime::currentDateTime();
        startTransfer(*current, std::move(entity), false, entry.modified);
    });
    // The job runs after this method has returned, so the folder and name are copied into it.
    downloadNamePool().start([reserved, folder = *folder, name = entry.name] {
        // The name comes from the server's listing, so it is checked before anything is created on
        // disk.
        if (auto inside = placeInFolder(folder, name, OutsideName::single); std::holds_alternative<NameRefusal>(inside))
            return reserved(std::get<NameRefusal>(std::move(inside)));
        // From here on created->path counts, not the name asked for. The descriptor is closed at
        // once, because only the name has to be held until the transfer writes.
        const Result<CreatedFile> created = createReceivedFile(folder, name);
        if (!created) return reserved(created.error());
        ::close(created->fd);
        // The part file is made with the name, so whatever the program leaves is found as a pair.
        if (const Status part = reserveDownloadPart(created->path); !part) {
            // Without its part file the reservation is incomplete, so the empty file goes too
            // before the error is reported.
            QFile::remove(created->path);
            return reserved(part.error());
        }
        reserved(created->path);
    });
}

// Needs drive.pass to be set; callers check it. The record and password are copied first, because
// the database answers later, when the entry may have changed.
void PanStateNotifier::startTransfer(const UserPanState& drive, PanLocalEntity entity, bool isUpload,
                                     std::optional<QDateTime> remoteModified) {
    const UserPanInfoRef info = drive.data;
    const QString password = *drive.pass;
    panEntityDao_.addRecord(entity.toCompanion()).then(this, [this, info, password, entity, isUpload, remoteModified](const Result<qint64>& id) mutable {
        // Without a row id there is no key to follow the transfer by, so it does not start.
        if (!id) {
            panStateNotifierLog.warning(QStringLiteral("the transfer record cannot be written"), id.error().message);
            return;
        }
        // The row id must be set before the next two steps: it is the key of the live state and
        // part of the task. The lambda is mutable for this assignment.
        entity.id = id.value();
        // Added before the hand-over, because fileStates_ ignores progress and results for a key
        // it does not know.
        fileStates_.addNewFile(PanFileState{entity, 0, isUpload, std::nullopt});
        PanIsolateData task = PanIsolateData::fromPanData(*info, password, entity, isUpload, schemes_);
        task.remoteModified = remoteModified;
        handOver(task);
    });
}

// A task waits only if the handler for its address and account is busy; with none yet, one is made
// and takes it at once.
void PanStateNotifier::handOver(const PanIsolateData& task) {
    if (PanFileHandler* handler = getAvailableFileHandler(task.fileHandlerKey(), task)) handler->addTask(task);
    else taskQueue_.push_back(task);
}

// Accepts only an upload that ended with code -1. One still running has no result and a cancelled
// one has -2, so both return false. The same record and key are used again, so no second entry
// appears in the list.
bool PanStateNotifier::retryUpload(const QString& key) {
    const PanFileStateRef transfer = fileStates_.getPanFileState(key);
    if (!transfer || !transfer->isUpload || !transfer->result || transfer->result->code != -1) return false;
    const UserPanStateRef drive = getPanSate(transfer->entity.webdavClientId);
    if (!drive || !drive->pass) return false;
    panStateNotifierLog.info(QStringLiteral("upload %1 is tried again").arg(key));
    // Clears the old result before the hand-over, so the reset cannot wipe what the new attempt
    // reports, and another call for this key is refused while it runs.
    fileStates_.restartFile(key);
    handOver(PanIsolateData::fromPanData(*drive->data, *drive->pass, transfer->entity, true, schemes_));
    return true;
}

// Null means busy, not absent: a missing handler is created with the given task, or with none, and
// stays in the map for later transfers with the same key.
PanFileHandler* PanStateNotifier::getAvailableFileHandler(const QString& key, const std::optional<PanIsolateData>& task) {
    auto found = fileHandlers_.find(key);
    if (found == fileHandlers_.end())
        found = fileHandlers_.emplace(key, std::make_unique<PanFileHandler>(handlerServices_, task)).first;
    return found->second->busy() ? nullptr : found->second.get();
}

void PanStateNotifier::serveQueue() {
    if (taskQueue_.empty()) return;
    const PanIsolateData& head = taskQueue_.front();
    // Only the front task is considered. While its handler is busy the tasks behind it wait as
    // well, even those for other servers, which keeps the queue in order.
    PanFileHandler* handler = getAvailableFileHandler(head.fileHandlerKey());
    if (!handler) return;
    panStateNotifierLog.info(QStringLiteral("add new upload task, data is : ") + head.toString());
    handler->addTask(head);
    // Removed last, because head refers to the queue's own element and is read until addTask
    // returns.
    taskQueue_.pop_front();
}

void PanStateNotifier::cancelHandler(const QString& uuid) {
    const std::optional<WebDavClient> client = getWebDavClient(uuid);
    panStateNotifierLog.info(QStringLiteral("cancel upload, webdav client = ") + (client ? client->url() : QStringLiteral("null")));
    if (!client) return;
    // The key must be spelled just like the one the task was filed under, or no handler is found.
    // Two drives with the same address and account share a handler, so cancelling for one reaches
    // the other's transfer.
    const QString key = getFileHandlerKey(client->url(), client->user());
    panStateNotifierLog.info(QStringLiteral("uploader key = ") + key);
    PanFileHandler* handler = getPanFileHandler(uuid);
    panStateNotifierLog.info(QStringLiteral("cancel upload, pan uploader = ") + (handler ? key : QStringLiteral("null")));
    if (handler) handler->cancelTask();
}

// Unlike getAvailableFileHandler this creates nothing, and it returns a busy handler too, which is
// what cancelling needs.
PanFileHandler* PanStateNotifier::getPanFileHandler(const QString& uuid) const {
    const std::optional<WebDavClient> client = getWebDavClient(uuid);
    if (!client) return nullptr;
    const auto found = fileHandlers_.find(getFileHandlerKey(client->url(), client->user()));
    return found == fileHandlers_.end() ? nullptr : found->second.get();
}

// Collects the row ids of downloads that wait in the queue or run in a handler. A download whose
// name is still being reserved has no row id yet and is not among them.
QSet<qint64> PanStateNotifier::activeDownloadIds() const {
    QSet<qint64> ids;
    for (const PanIsolateData& task : taskQueue_) {
        if (!task.isUpload) ids.insert(task.entity.id);
    }
    for (const auto& [key, handler] : fileHandlers_) {
        const std::optional<PanIsolateData>& task = handler->currentTask();
        // A handler's current task counts only while the handler is busy.
        if (handler->busy() && task && !task->isUpload) ids.insert(task->entity.id);
    }
    return ids;
}

}  // namespace qm
