#pragma once

#include "core/db/local_file_msg_tb.h"
#include "core/db/local_msg_data_tb.h"
#include "core/lan/msg_file_data.h"

#include <QString>

namespace qm {

class CloudFileStore;

// What a screen reader says for the cloud message views, in the window's language. Only the
// file's name, its size and the words of its state: the message's payload and the failure texts
// the transfer workers store can hold local paths and signed storage addresses.

// "1 file", "3 files": the count with the word of its plural form.
QString fileCountText(qint64 count);
// Whether a file lies at the row's local path; false without a row.
bool fileRowExists(const LocalFileMsgTbCompanion* row);
// The transfer state of a file's row ("Download complete", "42%", "Upload failed").
QString spokenFileState(const LocalFileMsgTbCompanion* row);
// "report.pdf, 1.2 MB, Download complete", given the spoken state.
QString spokenFile(const MsgFileData& file, const QString& state);
// A message as one row of the conversation: its text, or its file count over one line per file
// it shows.
QString spokenMessage(const LocalMsgDataTbCompanion& message, const CloudFileStore& files);

}  // namespace qm
