/*
 * Keeps the authentication scheme learned for each drive and passes reachability reports to a
 * listener; an empty drive id is never stored or reported.
 */
#include "core/drive/auth_scheme_memory.h"

namespace qm {

std::optional<HttpAuth::Scheme> AuthSchemeMemory::schemeOf(const QString& driveId) const {
    if (driveId.isEmpty()) return std::nullopt;
    const auto found = schemes_.find(driveId);
    if (found == schemes_.end()) return std::nullopt;
    return found->second;
}

void AuthSchemeMemory::remember(const QString& driveId, HttpAuth::Scheme scheme) {
    // try_emplace leaves an existing entry alone, so a later, different scheme does not replace
    // the first.
    if (!driveId.isEmpty()) schemes_.try_emplace(driveId, scheme);
}

bool AuthSchemeMemory::isBasicAuth(const QString& driveId) const {
    // An unknown drive gives nullopt, which compares unequal to basic, so the answer is false.
    return schemeOf(driveId) == HttpAuth::Scheme::basic;
}

void AuthSchemeMemory::heard(const QString& driveId, bool reached) const {
    if (!driveId.isEmpty() && reachListener_) reachListener_(driveId, reached);
}

}  // namespace qm
