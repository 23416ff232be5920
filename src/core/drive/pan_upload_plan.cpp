#include "core/drive/pan_upload_plan.h"

#include "core/drive/pan_state_notifier.h"
#include "core/foundation/file_names.h"

#include <QDateTime>
#include <QPointer>

#include <map>
#include <memory>

namespace qm {
namespace {

// The items of one destination folder, in the order they were given.
struct FolderBatch {
    QString path;  // ending in "/"
    bool make = false;  // a folder of a relative name, which may not exist yet
    std::vector<PanUploadItem> items;  // relativeName reduced to the file name
};

std::vector<FolderBatch> batchesOf(const QString& folder, std::vector<PanUploadItem> items) {
    std::vector<FolderBatch> batches;
    std::map<QString, size_t> index;
    for (PanUploadItem& item : items) {
        const qsizetype slash = item.relativeName.lastIndexOf(u'/');
        const QString sub = slash < 0 ? QString() : item.relativeName.left(slash + 1);
        item.relativeName = item.relativeName.mid(slash + 1);
        auto [found, added] = index.try_emplace(sub, batches.size());
        if (added) batches.push_back({folder + sub, !sub.isEmpty(), {}});
        batches[found->second].items.push_back(std::move(item));
    }
    return batches;
}

struct Run {
    PanStateNotifier* drives;
    WebDavClient client;
    std::vector<FolderBatch> batches;
    size_t next = 0;
    int queued = 0;
    QPointer<QObject> receiver;
    std::function<void(Result<int>)> done;

    void step(const std::shared_ptr<Run>& self);
    void list(const std::shared_ptr<Run>& self);
    void queue(const FolderBatch& batch, const std::vector<WebDavEntry>& present);
};

void Run::step(const std::shared_ptr<Run>& self) {
    if (!receiver) return;
    if (next == batches.size()) return done(queued);
    if (!batches[next].make) return list(self);
    client.mkdirAll(batches[next].path, receiver, [self](const Status& made) {
        if (!made) return self->done(made.error());
        self->list(self);
    });
}

void Run::list(const std::shared_ptr<Run>& self) {
    client.readDir(batches[next].path, receiver, [self](Result<std::vector<WebDavEntry>> listed) {
        if (!listed) return self->done(listed.error());
        self->queue(self->batches[self->next], listed.value());
        ++self->next;
        self->step(self);
    });
}

void Run::queue(const FolderBatch& batch, const std::vector<WebDavEntry>& present) {
    QSet<QString> taken;
    for (const WebDavEntry& entry : present) taken.insert(entry.name);
    for (const PanUploadItem& item : batch.items) {
        const QString name = freeRemoteName(item.relativeName, taken);
        taken.insert(name);
        PanLocalEntity entity;
        entity.fileName = name;
        entity.fileType = item.fileType;
        entity.fileSize = item.size;
        entity.webdavClientId = client.id();
        entity.panPath = batch.path + name;
        entity.localPath = item.localPath;
        entity.timestamp = QDateTime::currentDateTime();
        drives->addSendEntry(client, std::move(entity));
        ++queued;
    }
}

}  // namespace

QString freeRemoteName(const QString& name, const QSet<QString>& taken) {
    if (!taken.contains(name)) return name;
    for (int count = 2;; ++count) {
        const QString numbered = withCount(name, count);
        if (!taken.contains(numbered)) return numbered;
    }
}

void queuePanUploads(PanStateNotifier& drives, const WebDavClient& client, const QString& folder,
                     std::vector<PanUploadItem> items, QObject* receiver, std::function<void(Result<int>)> done) {
    auto run = std::make_shared<Run>(Run{&drives, client, batchesOf(folder, std::move(items)), 0, 0, receiver, std::move(done)});
    run->step(run);
}

}  // namespace qm
