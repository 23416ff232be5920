#pragma once

#include "core/db/sql_value.h"
#include "core/db/table_layout.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// A write set of one table: one slot per column in declared order, each absent or present.
// The typed write sets (…Companion) turn themselves into this form for the statements.
struct WriteSet {
    const TableLayout* table = nullptr;
    std::vector<std::optional<SqlValue>> slotValues;

    bool hasPresentSlot() const;
};

// A write set from the typed slots of a …Companion, in declared column order.
template <typename... Slots>
WriteSet makeWriteSet(const TableLayout& table, const Slots&... values) {
    WriteSet writeSet{&table, {}};
    writeSet.slotValues.reserve(sizeof...(values));
    (writeSet.slotValues.push_back(slotValue(values)), ...);
    return writeSet;
}

enum class WriteKind { Insert, Update };

// "LocalMsgDataTbCompanion(id: Value.absent(), msgId: Value(m-0001), …)"
QString textForm(const WriteSet& writeSet);

// The integrity check that runs before any statement of an insert or update: the failure text
// ("Sorry, … cannot be used for that because: …"), or nothing when the write set may be used.
std::optional<QString> integrityFailure(const WriteSet& writeSet, WriteKind kind);

}  // namespace qm
