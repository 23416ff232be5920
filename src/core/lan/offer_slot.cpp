/*
 * Claims the slot in one atomic exchange, so two simultaneous callers cannot both get a Hold.
 */
#include "core/lan/offer_slot.h"

namespace qm {

std::shared_ptr<const OfferSlot::Hold> OfferSlot::take() {
    if (taken_->exchange(true)) return nullptr;
    return std::make_shared<const Hold>(taken_);
}

}  // namespace qm
