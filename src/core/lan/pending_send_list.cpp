/*
 * Implements the pending-send list for when none is available: each add is logged as a warning and
 * dropped.
 */
#include "core/lan/pending_send_list.h"

#include "core/foundation/logger.h"

namespace qm {
namespace {

const Logger log(QStringLiteral("SelectedSendingFiles"));

void notAdded(const QString& what) {
    log.warning(QStringLiteral("the pending-send list is not available; not added: ") + what);
}

}  // namespace

void UnavailablePendingSendList::addFiles(const QStringList& paths) { notAdded(paths.join(QStringLiteral(", "))); }
void UnavailablePendingSendList::addDirectory(const QString& folder) { notAdded(folder); }
// The log says only that there was a text, not what it said.
void UnavailablePendingSendList::addMessage(const QString&) { notAdded(QStringLiteral("a text")); }

}  // namespace qm
