/*
 * Holds the transfer mode of each conversation in a hash kept as notifier state, changed through
 * update and read with auto as the fallback.
 */
#include "core/cloud/chat_state.h"

namespace qm {

QString transferModeName(TransferMode mode) {
    switch (mode) {
        case TransferMode::autoMode: return QStringLiteral("auto");
        case TransferMode::local: return QStringLiteral("local");
        case TransferMode::remote: return QStringLiteral("remote");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return QString();
}

QString ChatState::toString() const {
    return QStringLiteral("ChatState(tMode: %1)").arg(transferModeName(tMode));
}

ChatStateProvider::ChatStateProvider(QObject* parent)
    : Notifier({{QStringLiteral("all"), ChatState{TransferMode::remote}}}, parent) {}

ChatState ChatStateProvider::getTargetChatState(const QString& conversationKey) const {
    // A miss is not stored: asking for an unknown key leaves the hash as it was.
    return state().value(conversationKey, ChatState{TransferMode::autoMode});
}

void ChatStateProvider::setTargetChatState(const std::optional<QString>& conversationKey, ChatState chatState) {
    if (!conversationKey) return;
    update([&](QHash<QString, ChatState> modes) {
        // Replaces an earlier choice, including the initial remote mode of "all".
        modes.insert(*conversationKey, chatState);
        return modes;
    });
}

}  // namespace qm
