/*
 * Passes each add to the notifier and attaches a continuation that logs a failure. The notifier is
 * also the continuation's context, so the logging runs on its thread. The calls return without
 * waiting for the result.
 */
#include "core/lan/pending_send_list_adapter.h"

#include "core/foundation/logger.h"
#include "core/lan/selected_sending_files_notifier.h"

namespace qm {
namespace {

const Logger pendingSendListAdapterLog(QStringLiteral("SelectedSendingFiles"));

void warnOnFailure(const QString& what, const Status& status) {
    if (!status) pendingSendListAdapterLog.warning(what, status.error().message);
}

}  // namespace

void PendingSendListAdapter::addFiles(const QStringList& paths) {
    notifier_.addFilePaths(paths).then(&notifier_, [](Status added) {
        warnOnFailure(QStringLiteral("Could not add files"), added);
    });
}

void PendingSendListAdapter::addDirectory(const QString& folder) {
    // The folder is captured by value because the caller's string may be gone when the result
    // arrives.
    notifier_.addDirectory(folder).then(&notifier_, [folder](Result<int> added) {
        if (!added) warnOnFailure(QStringLiteral("Could not add the folder ") + folder, added.error());
    });
}

void PendingSendListAdapter::addMessage(const QString& text) {
    notifier_.addMessage(text).then(&notifier_, [](Status added) {
        warnOnFailure(QStringLiteral("Could not add the text"), added);
    });
}

}  // namespace qm
