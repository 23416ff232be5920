#include "core/cloud/im_service.h"

#include "core/foundation/logger.h"

namespace qm {

void UnavailableImService::initIM() {
    const Logger log(QStringLiteral("Init"));
    log.info(QStringLiteral("start init im"));
    log.info(QStringLiteral("im init failed"));
}

}  // namespace qm
