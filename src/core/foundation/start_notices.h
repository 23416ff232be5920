#pragma once

#include <vector>

namespace qm {

// What the program had to do on its own while starting that the user must hear of: each is told
// once, in one line, when the window can show it.
enum class StartNotice {
    historyLost,         // the database file was damaged and nothing of it could be read
    historyPartlySaved,  // the database file was damaged; what could be read was kept
    identityRenewed,     // the secrets were unreadable: a new TLS identity, and the sign-in is gone
};

// Any thread.
void postStartNotice(StartNotice notice);
// The notices posted since the last call, oldest first, each kind once.
std::vector<StartNotice> takeStartNotices();

}  // namespace qm
