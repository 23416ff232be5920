#pragma once

#include "ui/chat/chat_message_services.h"

#include <QString>

#include <functional>

namespace qm {

class CloudFileStore;
class CloudMsgStore;

// What the cloud message views and their file menu reach outside themselves; it must outlive
// every view given it. All members must be set.
struct CloudMessageServices {
    // Clipboard, toasts, pages, opening files and folders, the pending-send list, drives.
    const ChatMessageServices* common = nullptr;
    CloudMsgStore* messages = nullptr;
    CloudFileStore* files = nullptr;
    std::function<QString()> ownDid;
    // Puts a text on the clipboard without clipboard sync sending it on.
    std::function<void(const QString& text)> copyQuietly;
};

}  // namespace qm
