#pragma once

#include "core/foundation/json_fields.h"
#include "core/foundation/result.h"

#include <QByteArray>

#include <cstdint>

namespace qm {

// The largest body each route of the LAN server reads, held to what its record can need: any host
// on the network may post, and a larger body is answered 413 before it is read.

// A device's own description (register, connect) or a pairing request: a few hundred bytes.
inline constexpr std::uint64_t kDeviceRecordBodyLimit = 64 * 1024;

// A direct message carries a text of at most 10,240 UTF-8 bytes; JSON may write each byte as a
// six-character escape ("\u0001"), which leaves 4 KiB for the entry's other fields.
inline constexpr std::uint64_t kDirectMessageBodyLimit = 64 * 1024;

// A clipboard text travels as Base64 and is not capped where it is copied: up to about 750 KB.
inline constexpr std::uint64_t kClipboardBodyLimit = 1024 * 1024;

// An offer lists every file with its name and preview: 100,000 files are tens of MiB.
inline constexpr std::uint64_t kOfferBodyLimit = 64ull * 1024 * 1024;

// A body as a JSON object turned into `Dto`.
template <typename Dto>
Result<Dto> decodeJsonBody(const QByteArray& body) {
    const Result<OrderedJson> json = parseJsonObject(body);
    if (!json) return json.error();
    return Dto::fromJson(*json);
}

}  // namespace qm
