#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"
#include "core/lan/discovery_dtos.h"
#include "core/lan/file_dto.h"

#include <QString>

#include <functional>

namespace qm {

// The offer of files: the body of the prepare-upload route.
// Where the files of an offer go as its body is read, one at a time, instead of into one list: a
// file takes the next position, or a repeated id's first one (the record read last stays).
struct OfferFileSink {
    std::function<void()> restart;  // a repeated "files" key: what came so far is dropped
    std::function<void(std::size_t position, QString id, FileDto file)> put;
};
// The offer's description, its files handed to `sink`; fails like PrepareUploadRequestDto's.
Result<InfoRegisterDto> readOfferBody(const QByteArray& body, const OfferFileSink& sink);

struct PrepareUploadRequestDto {
    InfoRegisterDto info;
    FileDtoMap files;

    bool operator==(const PrepareUploadRequestDto&) const = default;
    QString toString() const;
    OrderedJson toJson() const;
    // The text of `toJson()`, written one file at a time: the tree of a large offer would take
    // several times the room of its text.
    QByteArray toJsonBytes() const;
    // Reads the body's files one at a time, never holding the tree of the whole offer.
    static Result<PrepareUploadRequestDto> fromJsonBytes(const QByteArray& body);
};

// The answer to an offer: the session and one upload token per accepted file.
struct PrepareUploadResponseDto {
    QString sessionId;
    FileTokenMap files;

    bool operator==(const PrepareUploadResponseDto&) const = default;
    // Session id and tokens are masked: they authorise uploads.
    QString toString() const;
    // The JSON text, written one file at a time: the tree of a large answer would take several
    // times the room of its text.
    QByteArray toJsonBytes() const;
    static Result<PrepareUploadResponseDto> fromJson(const OrderedJson& json);
    // A "1.0" peer answers with the bare file-id-to-token object.
    static Result<FileTokenMap> fromLegacyJson(const OrderedJson& json);
};

// The web share's answer to a browser's prepare-download; only written.
struct ReceiveRequestResponseDto {
    InfoDto info;
    QString sessionId;
    FileDtoMap files;

    bool operator==(const ReceiveRequestResponseDto&) const = default;
    OrderedJson toJson() const;
};

}  // namespace qm
