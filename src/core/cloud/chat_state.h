#pragma once

#include "core/foundation/notifier.h"

#include <QHash>
#include <QString>

#include <optional>

namespace qm {

// How files of a conversation travel: the LAN first and the cloud when the peer does not answer
// there, the LAN only, or the cloud only.
enum class TransferMode { autoMode, local, remote };

QString transferModeName(TransferMode mode);  // "auto", "local", "remote"

struct ChatState {
    TransferMode tMode = TransferMode::autoMode;

    bool operator==(const ChatState&) const = default;
    QString toString() const;  // "ChatState(tMode: auto)"
};

// The transfer mode chosen for each conversation key; the conversation with all devices starts
// on the cloud, every other on auto. Kept in memory only.
class ChatStateProvider : public Notifier<QHash<QString, ChatState>> {
public:
    explicit ChatStateProvider(QObject* parent = nullptr);

    ChatState getTargetChatState(const QString& conversationKey) const;
    // Nothing is kept without a key.
    void setTargetChatState(const std::optional<QString>& conversationKey, ChatState chatState);
};

}  // namespace qm
