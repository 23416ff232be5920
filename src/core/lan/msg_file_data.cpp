/*
 * Converts cloud file records and lists of them to and from JSON, maps file kinds to numeric
 * codes, and checks or removes a record's local file. One field table drives both the writing and
 * the reading of a record, so the two directions share their key names. A list applies this entry
 * by entry, and reading yields either the whole list or the first error.
 */
#include "core/lan/msg_file_data.h"

#include "core/foundation/json_record.h"

#include <QFile>
#include <QFileInfo>

namespace qm {

qint64 MsgFileData::fileTypeCode(FileType type) {
    switch (type) {
    case FileType::image: return 10;
    case FileType::video: return 11;
    case FileType::pdf: return 12;
    case FileType::text: return 13;
    // An apk is written as 400, although fileTypeOf reads 14 as apk. The mapping therefore does
    // not round-trip: apk becomes 400, which reads back as `other`.
    case FileType::apk:
    case FileType::other:
    case FileType::direct: return 400;
    }
    return 400;
}

FileType MsgFileData::fileTypeOf(qint64 code) {
    switch (code) {
    case 10: return FileType::image;
    case 11: return FileType::video;
    case 12: return FileType::pdf;
    case 13: return FileType::text;
    case 14: return FileType::apk;
    default: return FileType::other;
    }
}

MsgFileData MsgFileData::forOtherDevices() const {
    MsgFileData sent = *this;
    sent.fileLocalPath.reset();
    sent.isUpload.reset();
    return sent;
}

bool MsgFileData::isFileExist() const {
    // An unset path and an empty one both count as no file; a directory at the path does too,
    // because isFile() is false for it.
    if (!fileLocalPath || fileLocalPath->isEmpty()) return false;
    return QFileInfo(*fileLocalPath).isFile();
}

void MsgFileData::deleteFile() const {
    // isFileExist() has established that the optional holds a path, so it may be dereferenced
    // here. The result of the removal is not reported.
    if (isFileExist()) QFile::remove(*fileLocalPath);
}

namespace {

constexpr JsonField<MsgFileData> kMsgFileFields[] = {
    requiredKey<&MsgFileData::fileId>("fileId"),
    requiredKey<&MsgFileData::msgId>("msgId"),
    requiredKey<&MsgFileData::fileName>("fileName"),
    requiredKey<&MsgFileData::fileType>("fileType"),
    requiredKey<&MsgFileData::fileSize>("fileSize"),
    requiredKey<&MsgFileData::noWait>("noWait"),
    requiredKey<&MsgFileData::maxDownloadTimes>("maxDownloadTimes"),
    nullableKey<&MsgFileData::isUpload>("isUpload"),
    nullableKey<&MsgFileData::getUrl>("getUrl"),
    nullableKey<&MsgFileData::putUrl>("putUrl"),
    nullableKey<&MsgFileData::fileLocalPath>("fileLocalPath"),
};

}  // namespace

OrderedJson MsgFileData::toJson() const { return writeRecord(*this, kMsgFileFields); }

Result<MsgFileData> MsgFileData::fromJson(const OrderedJson& json) {
    return readRecord<MsgFileData>(json, QStringLiteral("MsgFileData"), kMsgFileFields);
}

OrderedJson FileMsgReqBody::toJson() const {
    OrderedJson list = OrderedJson::array();
    for (const MsgFileData& file : files) list.push_back(file.toJson());
    return {{"files", std::move(list)}};
}

QString FileMsgReqBody::toJsonText() const { return QString::fromUtf8(jsonBytes(toJson())); }

Result<FileMsgReqBody> FileMsgReqBody::fromJson(const OrderedJson& json) {
    if (!json.is_object()) return Error{QStringLiteral("FileMsgReqBody: the value is not an object")};
    const auto list = json.find("files");
    if (list == json.end() || !list->is_array()) {
        return Error{QStringLiteral("FileMsgReqBody: \"files\" is missing or not a list")};
    }
    FileMsgReqBody body;
    for (const OrderedJson& item : *list) {
        Result<MsgFileData> file = MsgFileData::fromJson(item);
        // One bad entry rejects the whole list, so a caller never gets a shortened one. An empty
        // array is valid and gives an empty body.
        if (!file.ok()) return file.error();
        body.files.push_back(std::move(file.value()));
    }
    return body;
}

Result<FileMsgReqBody> FileMsgReqBody::fromJsonText(const QString& payload) {
    const Result<OrderedJson> json = parseJsonObject(payload.toUtf8());
    if (!json) return json.error();
    return fromJson(*json);
}

}  // namespace qm
