#include "core/clipboard/clipboard_notifier.h"

#include "core/foundation/logger.h"
#include "core/lan/pending_send_list.h"

#include <QFileInfo>

namespace qm {
namespace {

const Logger log(QStringLiteral("ClipboardNotifier"));

}  // namespace

ClipboardNotifier::ClipboardNotifier(std::function<PendingSendList&()> sendList, QObject* parent)
    : Notifier(CurrentClipboardData{}, parent), sendList_(std::move(sendList)) {}

void ClipboardNotifier::applyData() {
    const CurrentClipboardData data = state();
    if (data.kind != CurrentClipboardData::kFiles) {
        log.info(QStringLiteral("clipboard data of kind ") + QString::number(data.kind) + QStringLiteral(" not applied"));
        return;
    }
    PendingSendList& sendList = sendList_();
    QStringList files;
    for (const QString& path : data.paths) {
        if (QFileInfo(path).isDir()) {
            sendList.addDirectory(path);
        } else {
            files.append(path);
        }
    }
    if (!files.isEmpty()) sendList.addFiles(files);
    setState(CurrentClipboardData{});
}

}  // namespace qm
