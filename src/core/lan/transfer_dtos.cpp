#include "core/lan/transfer_dtos.h"

#include "core/foundation/ordered_json_parser.h"

namespace qm {
namespace {

const QString kMasked = QStringLiteral("***");

OrderedJson filesJson(const FileDtoMap& files) {
    OrderedJson json = OrderedJson::object();
    for (const auto& [id, file] : files) appendNewKey(json, toJsonText(id), file.toJson());
    return json;
}

Result<FileTokenMap> readTokens(const OrderedJson& object, const QString& recordName) {
    FileTokenMap tokens;
    for (const auto& [id, token] : object.items()) {
        if (!token.is_string())
            return Error{QStringLiteral("%1: the token of file \"%2\" must be a text")
                             .arg(recordName, QString::fromStdString(id))};
        tokens.emplace_back(QString::fromStdString(id), fromJsonText(token));
    }
    return tokens;
}

}  // namespace

// --- PrepareUploadRequestDto

QString PrepareUploadRequestDto::toString() const {
    return describeRecord(QStringLiteral("PrepareUploadRequestDto"), toJson());
}

OrderedJson PrepareUploadRequestDto::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["info"] = info.toJson();
    json["files"] = filesJson(files);
    return json;
}

QByteArray PrepareUploadRequestDto::toJsonBytes() const {
    QByteArray text("{\"info\":");
    appendJsonBytes(text, info.toJson());
    text.append(",\"files\":{");
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) text.append(',');
        appendJsonBytes(text, toJsonText(files[i].first));
        text.append(':');
        appendJsonBytes(text, files[i].second.toJson());
    }
    text.append("}}");
    return text;
}

Result<PrepareUploadRequestDto> PrepareUploadRequestDto::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("PrepareUploadRequestDto"));
    const OrderedJson& infoJson = f.requiredObject("info");
    const OrderedJson& filesObject = f.requiredObject("files");
    if (f.failed()) return f.error();
    Result<InfoRegisterDto> info = InfoRegisterDto::fromJson(infoJson);
    if (!info) return info.error();
    PrepareUploadRequestDto dto{std::move(info).value(), {}};
    for (const auto& [id, fileJson] : filesObject.items()) {
        Result<FileDto> file = FileDto::fromJson(fileJson);
        if (!file) return file.error();
        dto.files.emplace_back(QString::fromStdString(id), std::move(file).value());
    }
    return dto;
}

// --- PrepareUploadResponseDto

QString PrepareUploadResponseDto::toString() const {
    QStringList entries;
    for (const auto& [id, token] : files) entries.append(QStringLiteral("%1: %2").arg(id, kMasked));
    return QStringLiteral("PrepareUploadResponseDto(sessionId: %1, files: {%2})")
        .arg(kMasked, entries.join(QStringLiteral(", ")));
}

OrderedJson PrepareUploadResponseDto::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["sessionId"] = toJsonText(sessionId);
    OrderedJson tokens = OrderedJson::object();
    for (const auto& [id, token] : files) appendNewKey(tokens, toJsonText(id), toJsonText(token));
    json["files"] = std::move(tokens);
    return json;
}

Result<PrepareUploadResponseDto> PrepareUploadResponseDto::fromJson(const OrderedJson& json) {
    JsonFields f(json, QStringLiteral("PrepareUploadResponseDto"));
    QString sessionId = f.requiredText("sessionId");
    const OrderedJson& filesObject = f.requiredObject("files");
    if (f.failed()) return f.error();
    Result<FileTokenMap> tokens = readTokens(filesObject, f.recordName());
    if (!tokens) return tokens.error();
    return PrepareUploadResponseDto{std::move(sessionId), std::move(tokens).value()};
}

Result<FileTokenMap> PrepareUploadResponseDto::fromLegacyJson(const OrderedJson& json) {
    if (!json.is_object()) return Error{QStringLiteral("PrepareUploadResponseDto: not a JSON object")};
    return readTokens(json, QStringLiteral("PrepareUploadResponseDto"));
}

// --- ReceiveRequestResponseDto

OrderedJson ReceiveRequestResponseDto::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["info"] = info.toJson();
    json["sessionId"] = toJsonText(sessionId);
    json["files"] = filesJson(files);
    return json;
}

}  // namespace qm
