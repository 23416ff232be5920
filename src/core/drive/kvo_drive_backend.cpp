/*
 * Forwards the drive-list request to PanApi and flattens its answer: code and message carry over,
 * and a missing value becomes an empty list.
 */
#include "core/drive/kvo_drive_backend.h"

namespace qm {

void KvoDriveBackend::getUserPanList(QObject* receiver, std::function<void(UserPanListAnswer)> done) {
    api_.getUserPanList().then(receiver, [done = std::move(done)](RespOf<std::vector<UserPanInfo>> answer) {
        done(UserPanListAnswer{static_cast<int>(answer.resp.code), answer.resp.msg, answer.value.value_or(std::vector<UserPanInfo>())});
    });
}

}  // namespace qm
