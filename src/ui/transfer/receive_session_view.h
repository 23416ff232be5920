#pragma once

#include "core/lan/server_notifier.h"

#include <vector>

namespace qm {

// The open receive session of the running server; null without one.
inline const ReceiveSessionState* openReceiveSession(const ServerNotifier& server) {
    const auto& state = server.state();
    return state && state->session ? &*state->session : nullptr;
}

// Every offered file of the session, in the order of the offer.
inline std::vector<FileDto> offeredFiles(const ReceiveSessionState& session) {
    std::vector<FileDto> files;
    files.reserve(session.files.size());
    for (const auto& [id, file] : session.files) files.push_back(file.file);
    return files;
}

}  // namespace qm
