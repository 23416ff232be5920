/*
 * Converts one offered file to and from JSON through the table kFileFields. The file type has its
 * own writer and reader because its form on the wire depends on the peer.
 */
#include "core/lan/file_dto.h"

#include "core/foundation/json_record.h"

namespace qm {

// The qualifier is needed: the plain name would find this method, not the free function.
QString FileDto::lookupMime() const { return qm::lookupMime(fileName); }

QString FileDto::toString() const {
    OrderedJson json = toJson();
    // Not a row of the table, so it is added here for the log text only.
    json["legacy"] = legacy;
    return describeRecord(QStringLiteral("FileDto"), json);
}

namespace {

// Sent as the MIME type, or as the kind's name towards "1.0" peers; read either way.
void writeFileType(const FileDto& dto, const char* key, OrderedJson& object) {
    object[key] = toJsonText(dto.legacy ? fileTypeNameOf(dto.fileType) : dto.lookupMime());
}

void readFileType(JsonFields& fields, const char* key, FileDto& dto) {
    dto.fileType = fileTypeFromWire(fields.requiredText(key));
}

constexpr JsonField<FileDto> kFileFields[] = {
    requiredKey<&FileDto::id>("id"),
    requiredKey<&FileDto::fileName>("fileName"),
    requiredKey<&FileDto::size>("size"),
    {"fileType", writeFileType, readFileType},
    omittableKey<&FileDto::hash>("hash"),
    omittableKey<&FileDto::preview>("preview"),
    omittableKey<&FileDto::lastModifiedMilli>("lastModifiedMilli"),
};

}  // namespace

OrderedJson FileDto::toJson() const { return writeRecord(*this, kFileFields); }

Result<FileDto> FileDto::fromJson(const OrderedJson& json) {
    // `legacy` stays false whichever form the type arrived in; a caller answering a "1.0" peer has
    // to set it.
    return readRecord<FileDto>(json, QStringLiteral("FileDto"), kFileFields);
}

}  // namespace qm
