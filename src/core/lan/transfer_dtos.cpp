/*
 * Turns file offers and their answers into JSON and back, and into log text with the secrets
 * masked. Reading an offer runs through one path: the parser hands each member of "files" to
 * OfferedFiles, which gives every id a position and passes the record on to a sink, while the rest
 * of the body is checked afterwards. Large texts are written by appendObjectText entry by entry,
 * and both forms of an answer share readTokens. Failures come back as a Result, so nothing half
 * read reaches a caller of the fromJson functions.
 */
#include "core/lan/transfer_dtos.h"

#include "core/foundation/ordered_json_parser.h"

#include <QHash>

#include <map>

namespace qm {
namespace {

const QString kMasked = QStringLiteral("***");

OrderedJson filesJson(const FileDtoMap& files) {
    OrderedJson json = OrderedJson::object();
    for (const auto& [id, file] : files) appendNewKey(json, toJsonText(id), file.toJson());
    return json;
}

// The text of a JSON object of id -> value entries, one entry at a time, in their order.
template <typename Value, typename ValueJson>
void appendObjectText(QByteArray& text, const std::vector<std::pair<QString, Value>>& entries, ValueJson valueJson) {
    // Builds the braces, commas and colons by hand so that one entry's JSON value exists at a
    // time. Two entries a and b give {"a":…,"b":…}; an empty list gives {}.
    text.append('{');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) text.append(',');
        appendJsonBytes(text, toJsonText(entries[i].first));
        text.append(':');
        appendJsonBytes(text, valueJson(entries[i].second));
    }
    text.append('}');
}

// One value that is not a text fails the whole answer, and the error names its file id. An empty
// object reads as an empty list.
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

// The files of an offer as they are read, handed on to `sink`. A repeated id keeps its first place
// and its last record, as in the document's tree; the first file that does not read, in offer
// order, fails the whole offer.
class OfferedFiles {
public:
    // Only a reference to the sink is kept, so the sink must outlive this object.
    explicit OfferedFiles(const OfferFileSink& sink) : sink_(sink) {}

    // Positions and failures are dropped together with the sink's files; otherwise numbering would
    // go on from the discarded list and an error in it could still fail the offer.
    void restart() {
        positions_.clear();
        failures_.clear();
        sink_.restart();
    }

    void add(const std::string& id, Result<FileDto> file) {
        QString key = QString::fromStdString(id);
        auto place = positions_.constFind(key);
        // The size is taken before the insertion, so new ids count up from 0 without gaps: the ids
        // a, b, a get the positions 0, 1, 0.
        if (place == positions_.constEnd()) place = positions_.insert(key, positions_.size());
        const qsizetype position = *place;
        if (file) {
            FileDto read = std::move(file).value();
            if (read.id == key) read.id = key;  // one text for both, not two
            sink_.put(static_cast<std::size_t>(position), std::move(key), std::move(read));
            // A later good record for a repeated id cancels the failure of the earlier one, as the
            // last record counts.
            failures_.erase(position);
        } else {
            // An unreadable file still fills its position with an empty record. Without it the
            // next new id would arrive one past the end of a sink that grows by appending.
            sink_.put(static_cast<std::size_t>(position), std::move(key), FileDto());
            failures_.insert_or_assign(position, file.error());
        }
    }

    Status outcome() const {
        // The map is sorted by position, so with failures at 2 and 0 the one at 0 is reported,
        // whichever was read first.
        if (!failures_.empty()) return failures_.begin()->second;
        return {};
    }

private:
    const OfferFileSink& sink_;
    QHash<QString, qsizetype> positions_;
    std::map<qsizetype, Error> failures_;
};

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

// The keys and their order are spelled out here and must be kept in step with toJson().
QByteArray PrepareUploadRequestDto::toJsonBytes() const {
    QByteArray text("{\"info\":");
    appendJsonBytes(text, info.toJson());
    text.append(",\"files\":");
    appendObjectText(text, files, [](const FileDto& file) { return file.toJson(); });
    text.append('}');
    return text;
}

// The sink receives files while the body is still being parsed, before it is known whether the
// offer is valid. On an error the caller must throw away what the sink collected.
Result<InfoRegisterDto> readOfferBody(const QByteArray& body, const OfferFileSink& sink) {
    OfferedFiles offered(sink);
    const StreamedMembers files{"files", [&] { offered.restart(); },
                                [&](const std::string& id, const OrderedJson& file) { offered.add(id, FileDto::fromJson(file)); }};
    const Result<OrderedJson> json = parseJsonObject(body, files);
    if (!json) return json.error();
    // Missing members are gathered in `f` and checked once, so `infoJson` may be used only after
    // the failed() test.
    JsonFields f(*json, QStringLiteral("PrepareUploadRequestDto"));
    const OrderedJson& infoJson = f.requiredObject("info");
    f.requiredObject("files");  // its members went to `sink`
    if (f.failed()) return f.error();
    Result<InfoRegisterDto> info = InfoRegisterDto::fromJson(infoJson);
    if (!info) return info.error();
    // File failures are looked at last: a body with both a bad "info" and a bad file reports the
    // "info".
    if (const Status read = offered.outcome(); !read) return read.error();
    return info;
}

Result<PrepareUploadRequestDto> PrepareUploadRequestDto::fromJsonBytes(const QByteArray& body) {
    FileDtoMap files;
    const OfferFileSink sink{[&] { files.clear(); },
                             [&](std::size_t position, QString id, FileDto file) {
                                 // A position equal to the size is a new id and is appended. A
                                 // smaller one is a repeated id: its record is replaced while the
                                 // entry keeps its place and key.
                                 if (position == files.size()) files.emplace_back(std::move(id), std::move(file));
                                 else files[position].second = std::move(file);
                             }};
    Result<InfoRegisterDto> info = readOfferBody(body, sink);
    if (!info) return info.error();
    return PrepareUploadRequestDto{std::move(info).value(), std::move(files)};
}

// --- PrepareUploadResponseDto

QString PrepareUploadResponseDto::toString() const {
    QStringList entries;
    // File ids stay readable; only the token beside each is masked.
    for (const auto& [id, token] : files) entries.append(QStringLiteral("%1: %2").arg(id, kMasked));
    return QStringLiteral("PrepareUploadResponseDto(sessionId: %1, files: {%2})")
        .arg(kMasked, entries.join(QStringLiteral(", ")));
}

QByteArray PrepareUploadResponseDto::toJsonBytes() const {
    QByteArray text("{\"sessionId\":");
    appendJsonBytes(text, toJsonText(sessionId));
    text.append(",\"files\":");
    appendObjectText(text, files, [](const QString& token) { return OrderedJson(toJsonText(token)); });
    text.append('}');
    return text;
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

// This form carries no session id, so just the tokens are returned; errors use the same record
// name as the newer form.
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
