#include "core/clipboard/clipboard_notifier.h"

#include "core/foundation/logger.h"
#include "core/lan/send_selection.h"

#include <QFileInfo>

namespace qm {
namespace {

const Logger log(QStringLiteral("ClipboardNotifier"));

void logFailure(const Status& added) {
    if (!added.ok()) log.warning(QStringLiteral("Adding clipboard files failed"), added.error().message);
}

}  // namespace

ClipboardNotifier::ClipboardNotifier(SendSelection& selection, QObject* parent)
    : Notifier(CurrentClipboardData{}, parent), selection_(selection) {}

void ClipboardNotifier::applyData() {
    const CurrentClipboardData data = state();
    if (data.kind != CurrentClipboardData::kFiles) {
        log.info(QStringLiteral("clipboard data of kind ") + QString::number(data.kind) + QStringLiteral(" not applied"));
        return;
    }
    QStringList files;
    for (const QString& path : data.paths) {
        if (QFileInfo(path).isDir()) {
            const Result<int> added = selection_.addDirectory(path);
            if (!added) logFailure(added.error());
        } else {
            files.append(path);
        }
    }
    if (!files.isEmpty()) logFailure(selection_.addFilePaths(files));
    setState(CurrentClipboardData{});
}

}  // namespace qm
