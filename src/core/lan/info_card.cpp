#include "core/lan/info_card.h"

namespace qm {

void InfoCard::publish(QByteArray body) {
    auto next = std::make_shared<const QByteArray>(std::move(body));
    const std::lock_guard lock(mutex_);
    body_ = std::move(next);
}

std::shared_ptr<const QByteArray> InfoCard::body() const {
    const std::lock_guard lock(mutex_);
    return body_;
}

}  // namespace qm
