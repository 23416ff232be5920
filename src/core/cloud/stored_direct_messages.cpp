/*
 * Reads the string list kept under the direct message history key and decodes its texts into
 * entries; a missing list counts as an empty one.
 */
#include "core/cloud/stored_direct_messages.h"

#include "core/settings/persistence_keys.h"
#include "core/settings/persistence_service.h"
#include "core/settings/stored_record.h"

namespace qm {

std::vector<DirectMessageEntry> storedDirectMessages(const PersistenceService& store) {
    const QStringList texts = store.getSP().getStringList(keys::directMessageHistory).value_or(QStringList());
    return decodeStoredRecords<DirectMessageEntry>(texts, keys::directMessageHistory);
}

}  // namespace qm
