/*
 * Converts the file entries of a cloud message to and from JSON, maps file types to their numeric
 * codes, and looks after the local copy of a file. Reading is strict: a body is accepted whole or
 * refused with the first error met, and its text form goes through the same object conversion.
 * Before an entry goes to other devices, forOtherDevices strips what belongs to this one.
 */
#include "core/cloud/msg_file_data.h"

#include <QFile>
#include <QFileInfo>

namespace qm {

// Several types share 400, so the code does not always lead back to the type: apk goes out as 400,
// which fileTypeOf reads as other.
qint64 MsgFileData::fileTypeCode(FileType type) {
    switch (type) {
    case FileType::image: return 10;
    case FileType::video: return 11;
    case FileType::pdf: return 12;
    case FileType::text: return 13;
    case FileType::apk:
    case FileType::other:
    case FileType::direct: return 400;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can point out an enumerator added without a case.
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

// Works on a copy, so this entry keeps its local path and upload state.
MsgFileData MsgFileData::forOtherDevices() const {
    MsgFileData sent = *this;
    sent.fileLocalPath.reset();
    sent.isUpload.reset();
    return sent;
}

bool MsgFileData::isFileExist() const {
    if (!fileLocalPath || fileLocalPath->isEmpty()) return false;
    // A directory at that path does not count, which also keeps deleteFile from acting on one.
    return QFileInfo(*fileLocalPath).isFile();
}

void MsgFileData::deleteFile() const {
    if (isFileExist()) QFile::remove(*fileLocalPath);
}

OrderedJson MsgFileData::toJson() const {
    return {{"fileId", toJsonText(fileId)},
            {"msgId", toJsonText(msgId)},
            {"fileName", toJsonText(fileName)},
            {"fileType", fileType},
            {"fileSize", fileSize},
            {"noWait", noWait},
            {"maxDownloadTimes", maxDownloadTimes},
            {"isUpload", nullableJson(isUpload)},
            {"getUrl", nullableJson(getUrl)},
            {"putUrl", nullableJson(putUrl)},
            {"fileLocalPath", nullableJson(fileLocalPath)}};
}

Result<MsgFileData> MsgFileData::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("MsgFileData"));
    // The values are matched to the members by position. The first three are all text, so swapping
    // two of them would still compile and silently mix up the ids and the name.
    MsgFileData file{f.requiredText("fileId"),
                     f.requiredText("msgId"),
                     f.requiredText("fileName"),
                     f.requiredInt("fileType"),
                     f.requiredInt("fileSize"),
                     f.requiredBool("noWait"),
                     f.requiredInt("maxDownloadTimes"),
                     f.optionalBool("isUpload"),
                     f.optionalText("getUrl"),
                     f.optionalText("putUrl"),
                     f.optionalText("fileLocalPath")};
    // Checked once after all fields are read; until then the entry may hold values that stand for
    // missing fields.
    if (f.failed()) return f.error();
    return file;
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
        // One malformed entry refuses the whole body, while an empty list gives a body without
        // files.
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
