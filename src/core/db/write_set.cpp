/*
 * Decides whether a write set may go to its table, and renders one as text. Both functions walk
 * the table's columns and the slots with one shared index, so a write set needs a slot for each
 * column in the same order. integrityFailure collects the complaints of all columns before it
 * returns, and uses textForm to describe the rejected write set in the message.
 */
#include "core/db/write_set.h"

namespace qm {
bool WriteSet::hasPresentSlot() const {
    for (const auto& slot : slotValues) {
        if (slot) return true;
    }
    return false;
}

QString textForm(const WriteSet& writeSet) {
    QString text = QString::fromUtf8(writeSet.table->companionName) + u'(';
    const auto& columns = writeSet.table->columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) text += QStringLiteral(", ");
        text += QString::fromUtf8(columns[i].field) + QStringLiteral(": ");
        const auto& slot = writeSet.slotValues[i];
        text += slot ? QStringLiteral("Value(") + displayValue(columns[i], *slot) + u')' : QStringLiteral("Value.absent()");
    }
    return text + u')';
}

std::optional<QString> integrityFailure(const WriteSet& writeSet, WriteKind kind) {
    QString lines;
    const auto& columns = writeSet.table->columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnLayout& column = columns[i];
        const auto& slot = writeSet.slotValues[i];
        std::optional<QString> failure;
        // An absent slot matters only on insert, where a required column must have a value. An
        // update leaves that column out of its statement.
        if (!slot) {
            if (kind == WriteKind::Insert && column.requiredOnInsert()) {
                failure = QStringLiteral("This value was required, but isn't present");
            }
        } else if (std::holds_alternative<std::monostate>(*slot)) {
            // A present null is not the same as an absent slot: it would be written, so a column
            // that is not nullable rejects it on update as well as on insert.
            if (!column.nullable) {
                failure = QStringLiteral(
                    "This column is not nullable and doesn't have a default value. Null fields thus can't be "
                    "inserted.");
            }
        } else if (column.valueCheck) {
            // Reached only with a present value other than null, so a valueCheck need not handle
            // either case.
            failure = column.valueCheck(*slot);
        }
        if (failure) lines += QStringLiteral("• ") + QString::fromUtf8(column.field) + QStringLiteral(": ") + *failure + u'\n';
    }
    if (lines.isEmpty()) return std::nullopt;
    return QStringLiteral("Sorry, ") + textForm(writeSet) + QStringLiteral(" cannot be used for that because: \n") + lines;
}

}  // namespace qm
