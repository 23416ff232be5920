#pragma once

#include "core/drive/webdav_client.h"
#include "core/foundation/result.h"

#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class QObject;

namespace qm {

class PanStateNotifier;

// One local file to upload, named relative to the destination folder: "a/b.txt" lands in the
// destination's folder "a".
struct PanUploadItem {
    QString relativeName;
    QString localPath;
    QString fileType;
    qint64 size = 0;
};

// The form in which names are compared when deciding whether one is taken: a name in composed and
// one in decomposed Unicode look the same to the user, so they are the same name.
QString takenForm(const QString& name);

// `name` when the folder whose names (in `takenForm`) are `taken` has no such entry, else
// withCount(name, 2), 3, ...
QString freeRemoteName(const QString& name, const QSet<QString>& taken);

// Queues the uploads of `items` into `folder` (ending in "/") of the client's drive. Folders of
// relative names are made first; every destination folder is listed, and a name it already holds
// (or that an earlier item took) gives way to a numbered one, so an upload never replaces a
// remote file. `done` hears how many were queued, or the first failure (earlier folders stay queued);
// nothing more happens once `receiver` is gone.
void queuePanUploads(PanStateNotifier& drives, const WebDavClient& client, const QString& folder,
                     std::vector<PanUploadItem> items, QObject* receiver, std::function<void(Result<int>)> done);

}  // namespace qm
