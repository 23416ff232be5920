#include "core/lan/received_offer.h"

#include "core/lan/transfer_dtos.h"

#include <utility>
#include <vector>

namespace qm {

Result<ReceivedOffer> ReceivedOffer::fromJsonBytes(const QByteArray& body) {
    Result<PrepareUploadRequestDto> dto = PrepareUploadRequestDto::fromJsonBytes(body);
    if (!dto) return dto.error();
    PrepareUploadRequestDto request = std::move(dto).value();
    std::vector<ReceivingFiles::Entry> entries;
    entries.reserve(request.files.size());
    for (auto& [id, file] : request.files) {
        ReceivingFile receiving;
        receiving.file = std::move(file);
        entries.emplace_back(std::move(id), std::move(receiving));
    }
    return ReceivedOffer{std::move(request.info), ReceivingFiles(std::move(entries))};
}

}  // namespace qm
