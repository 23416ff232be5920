/*
 * Merges rows of three sources into one list and sorts each row into shown, gone or left out.
 * Every source has its own loop, and the files that pass the disk test go through one helper,
 * which keeps the total equal to the sum of the listed sizes. Gone rows are only named in the
 * result; deleting them is left to the caller.
 */
#include "core/filemanager/file_manager_listing.h"

#include "core/foundation/file_type.h"
#include "core/lan/msg_file_data.h"
#include "core/lan/send_outcome.h"

#include <QHash>

#include <algorithm>

namespace qm {
namespace {

// A drive file's kind by its recorded type, else by its name: many servers list no type, or a
// generic one, for a text file.
FileType driveFileKind(const PanLocalEntityTbData& row) {
    const FileType recorded = fileTypeFromMimeType(row.fileType);
    return recorded != FileType::other ? recorded : fileTypeFromMimeType(lookupMime(row.fileName));
}

}  // namespace

FileManagerListing buildFileManagerListing(const FileManagerRows& rows, const QSet<qint64>& activeDriveTransfers,
                                           const std::function<bool(const QString&)>& exists) {
    FileManagerListing listing;
    auto& entries = listing.state.entries;
    entries.reserve(rows.lanHistory.size() + rows.cloudFiles.size() + rows.driveTransfers.size());
    const auto keep = [&](FileManagerEntry entry) {
        listing.state.totalSize += entry.size;
        entries.push_back(std::move(entry));
    };

    for (const MessageEntityTbData& row : rows.lanHistory) {
        // Skipped before the disk test, so that a text's row can never land among the gone rows
        // and be deleted.
        if (row.msgEntityType == QStringLiteral("txt")) continue;
        // A file whose sending was cancelled, failed or skipped was not transferred; its row stays
        // for the conversation, which shows how it ended.
        if (row.msgEntityType == QStringLiteral("fileSend") && sendOutcomeOfCode(row.status) != SendOutcome::sent) continue;
        FileManagerEntry entry = FileManagerEntry::fromParcelnet(row);
        if (exists(entry.path)) keep(std::move(entry));
        else listing.gone.lanHistoryIds.push_back(row.id);
    }

    // Finds each file's message without a scan. The pointers stay valid because `rows` is constant
    // and outlives the map.
    QHash<QString, const LocalMsgDataTbData*> messages;
    messages.reserve(static_cast<qsizetype>(rows.cloudMessages.size()));
    for (const LocalMsgDataTbData& message : rows.cloudMessages) messages.insert(message.msgId, &message);
    for (const LocalFileMsgTbData& row : rows.cloudFiles) {
        const LocalMsgDataTbData* message = messages.value(row.msgId);
        // Such a row is neither shown nor listed as gone, so it stays in the database.
        if (!message || message->msgType == 0) continue;
        // The time comes from the message, not from the file row.
        FileManagerEntry entry{row.fileName, row.fileLocalPath, MsgFileData::fileTypeOf(row.fileType), row.fileSize,
                               message->timestamp, FileManagerEntrySource::cloudAssistant, row};
        if (exists(entry.path)) keep(std::move(entry));
        else listing.gone.cloudFileIds.push_back(row.id);
    }

    for (const PanLocalEntityTbData& row : rows.driveTransfers) {
        FileManagerEntry entry{row.fileName, row.localPath, driveFileKind(row), row.fileSize, row.timestamp,
                               FileManagerEntrySource::cloudDisk, row};
        // A missing file of an active transfer puts the row in neither list; a later refresh
        // decides once its id has left the set.
        if (exists(entry.path)) keep(std::move(entry));
        else if (!activeDriveTransfers.contains(row.id)) listing.gone.driveTransferIds.push_back(row.id);
    }

    // Stable, so entries of equal time keep the order of the loops: LAN, cloud, drive.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FileManagerEntry& a, const FileManagerEntry& b) { return a.time > b.time; });
    return listing;
}

}  // namespace qm
