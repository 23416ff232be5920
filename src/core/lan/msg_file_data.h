#pragma once

#include "core/foundation/file_type.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// One file of a cloud file message. A value: copy it and change fields to make a changed record.
struct MsgFileData {
    QString fileId;
    QString msgId;
    QString fileName;  // without folder
    qint64 fileType = 400;
    qint64 fileSize = 0;
    bool noWait = false;           // carried and stored, never acted on
    qint64 maxDownloadTimes = 1;   // carried and stored, never acted on
    std::optional<bool> isUpload;  // true: sent from the device holding the record
    std::optional<QString> getUrl;
    std::optional<QString> putUrl;
    std::optional<QString> fileLocalPath;

    bool operator==(const MsgFileData&) const = default;

    // The code written for a file kind: 10 image, 11 video, 12 pdf, 13 text, 400 anything else
    // (an apk included, so receivers show it as "other").
    static qint64 fileTypeCode(FileType type);

    // The kind a code names: 10..14 image, video, pdf, text, apk; any other code `other`.
    static FileType fileTypeOf(qint64 code);
    FileType getFileTypeEnum() const { return fileTypeOf(fileType); }
    QString getFileTypeName() const { return fileTypeNameOf(getFileTypeEnum()); }

    // The record as it goes to the user's other devices: what a receiver reads, without this
    // device's local path or direction, which are its own.
    MsgFileData forOtherDevices() const;

    // Whether a file lies at `fileLocalPath`; false without one.
    bool isFileExist() const;
    // Removes the file at `fileLocalPath` when there is one.
    void deleteFile() const;

    // All eleven keys, nulls included.
    OrderedJson toJson() const;
    static Result<MsgFileData> fromJson(const OrderedJson& json);
};

// The file list of a file message: {"files": [...]}, in list order.
struct FileMsgReqBody {
    std::vector<MsgFileData> files;

    bool operator==(const FileMsgReqBody&) const = default;

    OrderedJson toJson() const;
    // The compact JSON text a file message carries as its payload.
    QString toJsonText() const;
    static Result<FileMsgReqBody> fromJson(const OrderedJson& json);
    // The list a file message's payload carries.
    static Result<FileMsgReqBody> fromJsonText(const QString& payload);
};

}  // namespace qm
