// Feeds any bytes to the readers of the records a peer sends as JSON. The first byte picks the
// reader, the rest is the body. A record that reads must write a form that reads again and writes
// the same form (some keys, like a file's type, are recomputed when written, so the first reading
// may differ); the fast ordered parser must agree with the library's parser.
#include "core/foundation/device.h"
#include "core/foundation/json_fields.h"
#include "core/foundation/ordered_json_parser.h"
#include "core/lan/connect_dto.h"
#include "core/lan/direct_message_entry.h"
#include "core/lan/discovery_dtos.h"
#include "core/lan/file_dto.h"
#include "core/lan/multicast_dto.h"
#include "core/lan/transfer_dtos.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace {

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

template <typename Record>
qm::Result<Record> readJson(const QByteArray& body) {
    const qm::Result<qm::OrderedJson> json = qm::parseJsonObject(body);
    if (!json) return json.error();
    return Record::fromJson(*json);
}

template <typename Record>
QByteArray writeJson(const Record& record) {
    return qm::jsonBytes(record.toJson());
}

// Reads the body as a Record; what a record writes reads back and writes the same again.
template <typename Record, auto read = readJson<Record>, auto write = writeJson<Record>>
void readRecord(const QByteArray& body) {
    const qm::Result<Record> record = read(body);
    if (!record) {
        (void)record.error().message.size();
        return;
    }
    (void)record->toString();
    const QByteArray written = std::invoke(write, *record);
    const qm::Result<Record> again = read(written);
    if (!again) violated("a written record does not read back");
    if (std::invoke(write, *again) != written) violated("a written record reads back as a different record");
}

void readLegacyTokens(const QByteArray& body) {
    const qm::Result<qm::OrderedJson> json = qm::parseJsonObject(body);
    if (json) (void)qm::PrepareUploadResponseDto::fromLegacyJson(*json);
}

void readDatagram(const QByteArray& body) {
    const qm::Result<qm::MulticastDto> dto = qm::MulticastDto::fromDatagram(body);
    if (!dto) return;
    (void)dto->toString();
    const qm::Result<qm::MulticastDto> again = qm::MulticastDto::fromDatagram(dto->toDatagram());
    if (!again) violated("a written datagram does not read back");
    if (again->toDatagram() != dto->toDatagram()) violated("a written datagram reads back as a different record");
}

// The fast parser accepts exactly what the library accepts and builds the same document.
void compareParsers(std::string_view text) {
    const std::optional<qm::OrderedJson> fast = qm::parseOrderedJson(text);
    qm::OrderedJson reference = qm::OrderedJson::parse(text, nullptr, false);
    if (reference.is_discarded()) {
        if (fast) violated("the ordered parser accepts text the library refuses");
        return;
    }
    if (!fast) violated("the ordered parser refuses text the library accepts");
    if (*fast != reference) violated("the ordered parser builds a different document");

    // Handing out the members of the top-level "files" object leaves it empty and nothing else changed.
    qm::OrderedJson members = qm::OrderedJson::object();
    const qm::StreamedMembers streamed{"files", [&] { members = qm::OrderedJson::object(); },
                                       [&](std::string key, qm::OrderedJson value) { members[key] = std::move(value); }};
    const std::optional<qm::OrderedJson> handedOut = qm::parseOrderedJson(text, streamed);
    if (!handedOut) violated("the ordered parser refuses text when it hands out members");
    const bool streams = reference.is_object() && reference.contains("files") && reference["files"].is_object();
    if (streams && members != reference["files"]) violated("the handed out members differ from the document's");
    if (streams) reference["files"] = qm::OrderedJson::object();
    if (*handedOut != reference) violated("handing out members changes the rest of the document");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    const QByteArray body(text, static_cast<qsizetype>(length));
    switch (data[0] % 13) {
    case 0: readRecord<qm::Device>(body); break;
    case 1: readRecord<qm::InfoDto>(body); break;
    case 2: readRecord<qm::RegisterDto>(body); break;
    case 3: readRecord<qm::InfoRegisterDto>(body); break;
    case 4: readRecord<qm::FileDto>(body); break;
    case 5:
        readRecord<qm::PrepareUploadRequestDto, qm::PrepareUploadRequestDto::fromJsonBytes,
                   &qm::PrepareUploadRequestDto::toJsonBytes>(body);
        break;
    case 6: readRecord<qm::PrepareUploadResponseDto, readJson<qm::PrepareUploadResponseDto>,
                       &qm::PrepareUploadResponseDto::toJsonBytes>(body); break;
    case 7: readLegacyTokens(body); break;
    case 8: readRecord<qm::ConnectDto>(body); break;
    case 9: readRecord<qm::MulticastDto>(body); break;
    case 10: readDatagram(body); break;
    case 11: compareParsers(std::string_view(text, length)); break;
    case 12: readRecord<qm::DirectMessageEntry>(body); break;
    }
    return 0;
}
