#pragma once

#include "core/db/local_file_msg_tb.h"
#include "core/db/local_msg_data_tb.h"
#include "core/db/message_entity_tb.h"
#include "core/db/pan_local_entity_tb.h"
#include "core/filemanager/file_manager_entry.h"

#include <QSet>

#include <functional>
#include <vector>

namespace qm {

// Everything a refresh reads: the LAN history, the cloud messages with their files and the drive
// transfer records.
struct FileManagerRows {
    std::vector<MessageEntityTbData> lanHistory;
    std::vector<LocalMsgDataTbData> cloudMessages;
    std::vector<LocalFileMsgTbData> cloudFiles;
    std::vector<PanLocalEntityTbData> driveTransfers;
};

// The rows whose file is gone from the disk, by the key each table deletes them with.
struct GoneFileRows {
    std::vector<QString> lanHistoryIds;  // message ids of message_entity_tb
    std::vector<qint64> cloudFileIds;
    std::vector<qint64> driveTransferIds;

    bool empty() const { return lanHistoryIds.empty() && cloudFileIds.empty() && driveTransferIds.empty(); }
};

// The list of one refresh: entries newest first with the sum of their sizes.
struct FileManagerState {
    std::vector<FileManagerEntry> entries;
    int64_t totalSize = 0;

    bool operator==(const FileManagerState&) const = default;
};

struct FileManagerListing {
    FileManagerState state;
    GoneFileRows gone;
};

// Builds the list from the rows: LAN texts, LAN files that were not sent (cancelled, failed,
// skipped) and files of text or missing cloud messages are left out; a row whose file is gone is listed as gone, except a drive record in `activeDriveTransfers`
// (its download is queued or running). Tests each file on the disk, so it runs off the
// application thread.
FileManagerListing buildFileManagerListing(const FileManagerRows& rows, const QSet<qint64>& activeDriveTransfers,
                                           const std::function<bool(const QString&)>& exists = fileExistsAt);

}  // namespace qm
