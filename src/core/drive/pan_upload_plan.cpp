#include "core/drive/pan_upload_plan.h"

#include "core/drive/pan_state_notifier.h"
#include "core/foundation/file_names.h"

#include <QDateTime>

#include <map>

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

// One queuing run, owned by the caller's receiver. The requests answer to the run itself and
// their callbacks hold no client: a callback may be dropped on the HTTP thread, and the last
// hold on a client's engine must never go there.
class Run : public QObject {
public:
    Run(PanStateNotifier& drives, WebDavClient client, std::vector<FolderBatch> batches, QObject* receiver,
        std::function<void(Result<int>)> done)
        : QObject(receiver), drives_(drives), client_(std::move(client)), batches_(std::move(batches)), done_(std::move(done)) {}

    void step() {
        if (next_ == batches_.size()) return finish(queued_);
        if (!batches_[next_].make) return list();
        client_.mkdirAll(batches_[next_].path, this, [this](const Status& made) {
            if (!made) return finish(made.error());
            list();
        });
    }

private:
    void list() {
        client_.readDir(batches_[next_].path, this, [this](Result<std::vector<WebDavEntry>> listed) {
            if (!listed) return finish(listed.error());
            queue(batches_[next_], listed.value());
            ++next_;
            step();
        });
    }

    void queue(const FolderBatch& batch, const std::vector<WebDavEntry>& present) {
        QSet<QString> taken;
        for (const WebDavEntry& entry : present) taken.insert(takenForm(entry.name));
        for (const PanUploadItem& item : batch.items) {
            const QString name = freeRemoteName(item.relativeName, taken);
            taken.insert(takenForm(name));
            PanLocalEntity entity;
            entity.fileName = name;
            entity.fileType = item.fileType;
            entity.fileSize = item.size;
            entity.webdavClientId = client_.id();
            entity.panPath = batch.path + name;
            entity.localPath = item.localPath;
            entity.timestamp = QDateTime::currentDateTime();
            drives_.addSendEntry(client_, std::move(entity));
            ++queued_;
        }
    }

    void finish(Result<int> outcome) {
        done_(std::move(outcome));
        deleteLater();
    }

    PanStateNotifier& drives_;
    WebDavClient client_;
    std::vector<FolderBatch> batches_;
    size_t next_ = 0;
    int queued_ = 0;
    std::function<void(Result<int>)> done_;
};

}  // namespace

QString takenForm(const QString& name) { return name.normalized(QString::NormalizationForm_C); }

QString freeRemoteName(const QString& name, const QSet<QString>& taken) {
    if (!taken.contains(takenForm(name))) return name;
    for (int count = 2;; ++count) {
        const QString numbered = withCount(name, count);
        if (!taken.contains(takenForm(numbered))) return numbered;
    }
}

void queuePanUploads(PanStateNotifier& drives, const WebDavClient& client, const QString& folder,
                     std::vector<PanUploadItem> items, QObject* receiver, std::function<void(Result<int>)> done) {
    (new Run(drives, client, batchesOf(folder, std::move(items)), receiver, std::move(done)))->step();
}

}  // namespace qm
