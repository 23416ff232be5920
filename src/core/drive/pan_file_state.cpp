/*
 * Holds the live state of transfers and announces each change to them. The published list and the
 * lookup map share the same entry objects, so an edit made through a key shows in the list without
 * copying it. Calls that name an unknown key change nothing, so a transfer has to be added before
 * its progress or result is reported.
 */
#include "core/drive/pan_file_state.h"

namespace qm {

// After an edit in place the list pointer is the old one, so only the raised revision makes the
// new state compare unequal to the last.
void PanFileStateNotifier::publish(std::shared_ptr<const std::vector<PanFileStateRef>> entries) {
    setState(PanFileStates{std::move(entries), state().revision + 1});
}

void PanFileStateNotifier::addNewFile(const PanFileState& state) {
    if (byKey_.count(state.key())) {
        publish(this->state().entries);
        return;
    }
    auto entry = std::make_shared<PanFileState>(state);
    byKey_.emplace(state.key(), entry);
    // The published vector is const and may still be held by a reader, so a longer copy takes its
    // place; only pointers are copied.
    auto entries = std::make_shared<std::vector<PanFileStateRef>>(*this->state().entries);
    entries->push_back(std::move(entry));
    publish(std::move(entries));
}

void PanFileStateNotifier::setFilePercent(const QString& key, double percent, qint64 bytes) {
    const PanFileStateRef entry = getPanFileState(key);
    if (!entry) return;
    entry->percent = percent;
    entry->bytes = bytes;
    publish(state().entries);
}

void PanFileStateNotifier::setFileResult(const QString& key, const PanResp& result, const std::optional<Error>& failure) {
    const PanFileStateRef entry = getPanFileState(key);
    if (!entry) return;
    entry->result = result;
    entry->failure = failure;
    publish(state().entries);
}

void PanFileStateNotifier::restartFile(const QString& key) {
    const PanFileStateRef entry = getPanFileState(key);
    if (!entry) return;
    entry->percent = 0;
    entry->bytes = 0;
    entry->result.reset();
    entry->failure.reset();
    publish(state().entries);
}

PanFileStateRef PanFileStateNotifier::getPanFileState(const QString& key) const {
    const auto found = byKey_.find(key);
    return found == byKey_.end() ? nullptr : found->second;
}

}  // namespace qm
