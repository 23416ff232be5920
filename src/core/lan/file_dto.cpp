#include "core/lan/file_dto.h"

namespace qm {

QString FileDto::lookupMime() const { return qm::lookupMime(fileName); }

QString FileDto::toString() const {
    OrderedJson json = toJson();
    json["legacy"] = legacy;
    return describeRecord(QStringLiteral("FileDto"), json);
}

OrderedJson FileDto::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["id"] = toJsonText(id);
    json["fileName"] = toJsonText(fileName);
    json["size"] = size;
    json["fileType"] = toJsonText(legacy ? fileTypeNameOf(fileType) : lookupMime());
    if (hash) json["hash"] = toJsonText(*hash);
    if (preview) json["preview"] = toJsonText(*preview);
    if (lastModifiedMilli) json["lastModifiedMilli"] = *lastModifiedMilli;
    return json;
}

Result<FileDto> FileDto::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("FileDto"));
    FileDto dto;
    dto.id = f.requiredText("id");
    dto.fileName = f.requiredText("fileName");
    dto.size = f.requiredInt("size");
    dto.fileType = fileTypeFromWire(f.requiredText("fileType"));
    dto.hash = f.optionalText("hash");
    dto.preview = f.optionalText("preview");
    dto.lastModifiedMilli = f.optionalInt("lastModifiedMilli");
    if (f.failed()) return f.error();
    return dto;
}

}  // namespace qm
