/*
 * Answers a chat view's questions about one conversation entry, whichever of the three record
 * kinds it holds. The file accessors test for a direct message, then for a received file, and take
 * what is left as a sent file, so a fourth kind in the variant would need a branch of its own in
 * each of them. getData and fromData carry an entry through JSON and back, and the free functions
 * at the end find and delete its local file.
 */
#include "core/cloud/unify_message.h"

#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"
#include "core/i18n/file_type_names.h"
#include "core/i18n/translations.h"

#include <QFile>
#include <QFileInfo>

namespace qm {
namespace {

const Logger unifyMessageLog(QStringLiteral("UnifyMessage"));

const QString kMessageTypeKey = QStringLiteral("_messageType");
const QString kSendHistory = QStringLiteral("sendHistory");
const QString kReceiveHistory = QStringLiteral("parcelnetReceiveHistory");
const QString kDirectMessage = QStringLiteral("directMessage");

// The description of a text: its first 50 characters, without line feeds.
QString textDescription(const QString& data) { return data.left(50).remove(QLatin1Char('\n')); }

}  // namespace

QString UnifyMessage::getId() const {
    // The generic lambda is compiled for each record kind, so all of them need an id member of one
    // and the same type.
    return std::visit([](const auto& record) { return record.id; }, record_);
}

QDateTime UnifyMessage::getTimestamp() const {
    return std::visit([](const auto& record) { return record.timestamp; }, record_);
}

QString UnifyMessage::getFileName() const {
    if (directMessage()) return QString();
    if (const ReceiveHistoryEntry* received = receiveHistory()) return received->fileName;
    return sendHistory()->fileName;
}

qint64 UnifyMessage::getFileSize() const {
    if (directMessage()) return 0;
    if (const ReceiveHistoryEntry* received = receiveHistory()) return received->fileSize;
    return sendHistory()->fileSize;
}

FileType UnifyMessage::getFileType() const {
    if (directMessage()) return FileType::direct;
    if (const ReceiveHistoryEntry* received = receiveHistory()) return received->fileType;
    return sendHistory()->fileType;
}

std::optional<QString> UnifyMessage::getFileExtension() const {
    if (directMessage()) return std::nullopt;
    const QString name = getFileName();
    // The last dot counts: "a.tar.gz" gives ".gz", ".profile" gives the whole name, and "name."
    // gives just ".".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return std::nullopt;
    return name.mid(dot);
}

bool UnifyMessage::isFileExist() const {
    const std::optional<QString> path = getFilePath(*this);
    // isFile is false for a directory, so a path to a folder does not count as an existing file.
    return path && !path->isEmpty() && QFileInfo(*path).isFile();
}

QString UnifyMessage::getCopyContent() const {
    if (const DirectMessageEntry* message = directMessage()) return message->data;
    return getFilePath(*this).value_or(QString());
}

QString UnifyMessage::msgDescription() const {
    // The cut to 50 characters comes before the line feeds are removed, so a text with three line
    // feeds among its first 50 characters shows 47.
    if (const DirectMessageEntry* message = directMessage()) return textDescription(message->data);
    const QString type = fileTypeName(getFileType());
    if (receiveHistory()) return t().general.receivedMessage(type);
    switch (sendHistory()->outcome) {
    // Leaves the switch for the return below it, which an outcome without a case of its own would
    // reach too and so read as sent.
    case SendOutcome::sent: break;
    case SendOutcome::cancelled: return t().sendHistory.cancelledMessage(type);
    case SendOutcome::failed: return t().sendHistory.failedMessage(type);
    case SendOutcome::skipped: return t().sendHistory.skippedMessage(type);
    }
    return t().general.sentMessage(type);
}

bool UnifyMessage::isTargetFileType(FileType type) const {
    if (directMessage()) return false;
    // A name such as "app.apk.1" counts as an apk whatever type its record has. It still matches
    // its recorded type below, so one entry can answer true for two types. The suffix test is
    // case-sensitive.
    if (type == FileType::apk && getFileName().endsWith(QStringLiteral(".apk.1"))) return true;
    return getFileType() == type;
}

bool UnifyMessage::isImage() const {
    if (!isTargetFileType(FileType::image)) return false;
    // Lower case makes "PHOTO.JPG" count, while an entry of image type named "a.gif" does not.
    const QString extension = getFileExtension().value_or(QString()).toLower();
    return extension == QStringLiteral(".jpg") || extension == QStringLiteral(".jpeg") ||
           extension == QStringLiteral(".png");
}

bool UnifyMessage::isVideo() const { return isTargetFileType(FileType::video); }

OrderedJson UnifyMessage::getData() const {
    OrderedJson data = std::visit([](const auto& record) { return record.toJson(); }, record_);
    const QString& kind = directMessage() ? kDirectMessage : receiveHistory() ? kReceiveHistory : kSendHistory;
    data[kMessageTypeKey.toStdString()] = toJsonText(kind);
    return data;
}

Result<UnifyMessage> UnifyMessage::fromData(ChatUser author, const OrderedJson& data, const QString& myDid) {
    const auto kind = data.find(kMessageTypeKey.toStdString());
    // Only the direct message mark decides anything here. The send and receive marks that getData
    // writes are not told apart; the author's id settles those two.
    const bool direct = kind != data.end() && kind->is_string() && fromJsonText(*kind) == kDirectMessage;
    OrderedJson record = data;
    record.erase(kMessageTypeKey.toStdString());
    // Moves from the captured author, so it may run only once, and only after author.id has been
    // compared with myDid.
    const auto wrap = [&](auto parsed) -> Result<UnifyMessage> {
        if (!parsed) return parsed.error();
        return UnifyMessage(std::move(author), std::move(parsed).value());
    };
    if (direct) return wrap(DirectMessageEntry::fromJson(record));
    if (author.id == myDid) return wrap(SendHistoryEntry::fromJson(record));
    return wrap(ReceiveHistoryEntry::fromJson(record));
}

std::optional<QString> getFilePath(const UnifyMessage& message) {
    // Desktop systems keep the path as the record has it; the mobile rewrites of gallery and
    // sandbox folders do not apply here.
    if (const ReceiveHistoryEntry* received = message.receiveHistory()) return received->path;
    if (const SendHistoryEntry* sent = message.sendHistory()) return sent->path;
    return std::nullopt;
}

void deleteUnifyMessageFile(const UnifyMessage& message) {
    const std::optional<QString> path = getFilePath(message);
    if (!path || path->isEmpty()) return;
    unifyMessageLog.info(QStringLiteral("删除文件：") + peerText(*path));
    // A file already gone ends here with an info line; a failed removal of one that exists gets
    // the warning below.
    if (!QFileInfo::exists(*path)) {
        unifyMessageLog.info(QStringLiteral("文件不存在：") + peerText(*path));
        return;
    }
    QFile file(*path);
    if (!file.remove()) {
        unifyMessageLog.warning(QStringLiteral("删除文件出现异常：") + peerText(file.errorString()));
        return;
    }
    unifyMessageLog.info(QStringLiteral("文件存在，并且删除成功，路径是：") + peerText(*path));
}

}  // namespace qm
