/*
 * Fills the file table while the body is being parsed, through the two callbacks of the sink, and
 * joins it to the sender's description once the parse has succeeded.
 */
#include "core/lan/received_offer.h"

#include "core/lan/transfer_dtos.h"

#include <utility>

namespace qm {

Result<ReceivedOffer> ReceivedOffer::fromJsonBytes(const QByteArray& body) {
    ReceivingFiles::Builder files;
    const OfferFileSink sink{[&] { files.clear(); },
                             [&](std::size_t position, QString id, FileDto file) { files.put(position, std::move(id), std::move(file)); }};
    Result<InfoRegisterDto> info = readOfferBody(body, sink);
    // A failed read returns before `take`, so a partly filled table ends with its builder.
    if (!info) return info.error();
    return ReceivedOffer{std::move(info).value(), std::move(files).take()};
}

}  // namespace qm
