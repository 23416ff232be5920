/*
 * Keeps waiting notices in one list behind a mutex, and posting skips a kind already waiting.
 */
#include "core/foundation/start_notices.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace qm {
namespace {

std::mutex noticesMutex;
// Hold noticesMutex for as long as the returned reference is used.
std::vector<StartNotice>& pending() {
    static std::vector<StartNotice> notices;
    return notices;
}

}  // namespace

void postStartNotice(StartNotice notice) {
    const std::lock_guard lock(noticesMutex);
    std::vector<StartNotice>& notices = pending();
    if (std::find(notices.begin(), notices.end(), notice) == notices.end()) notices.push_back(notice);
}

std::vector<StartNotice> takeStartNotices() {
    const std::lock_guard lock(noticesMutex);
    // Emptied under the same lock, so a kind taken earlier can be posted again.
    return std::exchange(pending(), {});
}

}  // namespace qm
