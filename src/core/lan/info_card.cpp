/*
 * Holds the current body as a shared pointer to immutable bytes, so a reader's copy stays valid
 * after the next publish.
 */
#include "core/lan/info_card.h"

#include "core/foundation/app_thread.h"

namespace qm {

void InfoCard::publish(QByteArray body) {
    QM_ASSERT_APP_THREAD();
    // Allocated before locking, so readers do not wait for it.
    auto next = std::make_shared<const QByteArray>(std::move(body));
    const std::lock_guard lock(mutex_);
    body_ = std::move(next);
}

std::shared_ptr<const QByteArray> InfoCard::body() const {
    const std::lock_guard lock(mutex_);
    return body_;
}

}  // namespace qm
