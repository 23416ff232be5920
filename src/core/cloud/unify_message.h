#pragma once

#include "core/foundation/file_type.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/receive_history_notifier.h"
#include "core/lan/send_history_notifier.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace qm {

// Who wrote a conversation entry, as the chat views know users.
struct ChatUser {
    QString id;
    std::optional<QString> firstName;

    bool operator==(const ChatUser&) const = default;
};

// One entry of a device conversation: a file sent to the peer, a file received from it, or a
// direct message exchanged with it.
class UnifyMessage {
public:
    using Record = std::variant<SendHistoryEntry, ReceiveHistoryEntry, DirectMessageEntry>;

    UnifyMessage(ChatUser author, Record record) : author_(std::move(author)), record_(std::move(record)) {}

    const ChatUser& author() const { return author_; }
    const Record& record() const { return record_; }
    const SendHistoryEntry* sendHistory() const { return std::get_if<SendHistoryEntry>(&record_); }
    const ReceiveHistoryEntry* receiveHistory() const { return std::get_if<ReceiveHistoryEntry>(&record_); }
    const DirectMessageEntry* directMessage() const { return std::get_if<DirectMessageEntry>(&record_); }

    QString getId() const;
    QDateTime getTimestamp() const;
    QString getFileName() const;  // "" for a direct message
    qint64 getFileSize() const;   // 0 for a direct message
    FileType getFileType() const;
    // The file name's extension with its dot; none for a direct message or a name without one.
    std::optional<QString> getFileExtension() const;
    // A file lies at the entry's local path (never for a direct message).
    bool isFileExist() const;
    // The text of a direct message, else the local path or "".
    QString getCopyContent() const;
    // The line a list shows for the entry.
    QString msgDescription() const;

    bool isTargetFileType(FileType type) const;
    bool isImage() const;  // an image with a .jpg, .jpeg or .png name
    bool isVideo() const;
    bool isMedia() const { return isImage() || isVideo(); }

    // The record's JSON with "_messageType" naming its kind: what a chat view carries per message.
    OrderedJson getData() const;
    // The entry back from `getData`: a direct message by its "_messageType"; otherwise a send
    // record when the author is this device (`myDid`), else a receive record.
    static Result<UnifyMessage> fromData(ChatUser author, const OrderedJson& data, const QString& myDid);

private:
    ChatUser author_;
    Record record_;
};

// The local path of the entry's file; none for a direct message or a record without a path.
std::optional<QString> getFilePath(const UnifyMessage& message);

// Deletes the entry's file when one exists; a failure is logged and swallowed.
void deleteUnifyMessageFile(const UnifyMessage& message);

}  // namespace qm
