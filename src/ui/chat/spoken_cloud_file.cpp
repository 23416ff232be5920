/*
 * Turns a cloud message and the transfer rows of its files into plain text for a screen reader. A
 * message that is not plain text is parsed into its file list, each file is looked up in the store
 * by id, and the row found there is put into words and joined to the file's name and size.
 */
#include "ui/chat/spoken_cloud_file.h"

#include "core/cloud/cloud_file_store.h"
#include "core/foundation/format_utils.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/chat/im_custom_message_widget.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace qm {

QString fileCountText(qint64 count) { return QString::number(count) + t().general.filesCount(count); }

bool fileRowExists(const LocalFileMsgTbCompanion* row) {
    // The checks run left to right, so a missing row or path is never dereferenced. A directory at
    // the path does not count as a file.
    return row && row->fileLocalPath && QFileInfo(*row->fileLocalPath).isFile();
}

QString spokenFileState(const LocalFileMsgTbCompanion* row) {
    const Strings& strings = t();
    if (!row) return strings.general.fileNotExistRetry();
    const bool exists = fileRowExists(row);
    const bool upload = row->isUpload.value_or(false);
    // The state is an optional inside an optional: both a column that was not set and one set to
    // null read as 0.
    const qint64 state = row->fileHandleState ? row->fileHandleState->value_or(0) : 0;
    switch (state) {
        case filestate::kRunning: {
            // Clamping keeps a stray value in range, so 1.3 is spoken as 100%. Rounding down turns
            // 0.427 into 42% and keeps 0.999 at 99%, so 100% is not announced early.
            const double fraction = std::clamp(row->percent.value_or(0.0), 0.0, 1.0);
            return isolateValue(QString::number(static_cast<int>(std::floor(fraction * 100))) + u'%');
        }
        case filestate::kFailed: return upload ? strings.fileViews.uploadFailed() : strings.fileViews.downloadFailed();
        case filestate::kPrepared:
            if (exists) return upload ? strings.general.uploadingSoon() : strings.general.downloadingSoon();
            return upload ? strings.general.preparingUpload() : strings.general.preparingDownload();
        case filestate::kDone:
            if (exists) return upload ? strings.general.uploadComplete() : strings.general.downloadComplete();
            // The transfer finished, but the file has since gone from its local path.
            return strings.general.fileNotExistRetry();
        case filestate::kManualDownload: return strings.general.pleaseClickDownload();
        default: return exists ? strings.general.localFileExists() : strings.general.fileNotExistRetry();
    }
}

QString spokenFile(const MsgFileData& file, const QString& state) {
    return t().fileViews.fileRow(isolateValue(QFileInfo(file.fileName).fileName()),
                                 isolateValue(asReadableFileSize(file.fileSize)), state);
}

QString spokenMessage(const LocalMsgDataTbCompanion& message, const CloudFileStore& files) {
    const QString payload = message.msgData.value_or(QString());
    if (message.msgType.value_or(0) == 0) return payload;
    const Result<FileMsgReqBody> body = FileMsgReqBody::fromJsonText(payload);
    // A payload that cannot be parsed gives an empty list, so the message is spoken as a count of
    // 0 with no file lines.
    const std::vector<MsgFileData> list = body ? body->files : std::vector<MsgFileData>{};
    QStringList lines{fileCountText(static_cast<qint64>(list.size()))};
    // The count line covers the whole list, while the lines below it stop at `kFilesShown`.
    const std::size_t shown = std::min<std::size_t>(list.size(), ImCustomMessageWidget::kFilesShown);
    for (std::size_t i = 0; i < shown; ++i) lines << spokenFile(list[i], spokenFileState(files.getFileMsg(list[i].fileId)));
    return lines.join(u'\n');
}

}  // namespace qm
