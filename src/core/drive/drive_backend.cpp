/*
 * Answers the drive-list request with a fixed failure and an empty list, through a Reply made for
 * the receiver.
 */
#include "core/drive/drive_backend.h"

#include "core/foundation/thread_bridge.h"

namespace qm {

void UnavailableDriveBackend::getUserPanList(QObject* receiver, std::function<void(UserPanListAnswer)> done) {
    Reply<UserPanListAnswer>(receiver, std::move(done))(
        UserPanListAnswer{-1, QStringLiteral("no backend client in this build"), {}});
}

}  // namespace qm
